/*
 * Gives the abstract version checker its constructor and default destructor.
 */
#include "firmware/firmware_version_checker.h"

namespace fwup {

FirmwareVersionChecker::FirmwareVersionChecker(QObject *parent) : QObject(parent) {}

FirmwareVersionChecker::~FirmwareVersionChecker() = default;

} // namespace fwup
