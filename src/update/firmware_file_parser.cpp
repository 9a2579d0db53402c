/*
 * Out-of-line virtual destructor of the firmware file parser interface.
 */
#include "update/firmware_file_parser.h"

namespace fwup {

FirmwareFileParser::~FirmwareFileParser() = default;

} // namespace fwup
