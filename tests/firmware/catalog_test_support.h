#pragma once

// Helpers of the catalog tests: the identities and catalog files the tests use.

#include "core/system_identity.h"
#include "firmware/toskar_firmware_catalog_file.h"
#include "support/files.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace quu::test {

std::unique_ptr<fwup::BrundSystemIdentity> brundIdentity(fwup::DetectorType type, std::uint8_t hardwareRevision);
std::unique_ptr<fwup::LegacySystemIdentity> legacyIdentity(fwup::DetectorType type);

// A two-core catalog file for path with version 3.7.1 and Bluetooth ICD 5.
fwup::ToskarFirmwareCatalogFile toskarFile(const QString &path, std::uint32_t appBlock = 0,
                                           std::int32_t hardwareRevision = 2,
                                           fwup::DetectorType type = fwup::DetectorType::BRUND_MODEL_1);

} // namespace quu::test
