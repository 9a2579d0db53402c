/*
 * Out-of-line constructor and destructor of the abstract locator base.
 */
#include "firmware/remote_firmware_locator.h"

namespace fwup {

RemoteFirmwareLocator::RemoteFirmwareLocator(QObject *parent) : QObject(parent) {}

RemoteFirmwareLocator::~RemoteFirmwareLocator() = default;

} // namespace fwup
