/*
 * Gives the abstract QObject checker its constructor and out-of-line destructor; subclasses supply
 * check().
 */
#include "firmware/detector_version_checker.h"

namespace fwup {

DetectorVersionChecker::DetectorVersionChecker(QObject *parent) : QObject(parent) {}

DetectorVersionChecker::~DetectorVersionChecker() = default;

} // namespace fwup
