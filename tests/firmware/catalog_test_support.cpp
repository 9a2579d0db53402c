/*
 * Builds the fixed identities and catalog files that the catalog tests share. brundIdentity gives
 * a Brund identity at version 3.0.0 with the chosen detector type and hardware revision,
 * legacyIdentity gives one with no modules, and toskarFile gives a two-core file at path.
 */
#include "firmware/catalog_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quu::test {

std::unique_ptr<fwup::BrundSystemIdentity> brundIdentity(fwup::DetectorType type, std::uint8_t hardwareRevision)
{
    return std::make_unique<fwup::BrundSystemIdentity>(fwup::Version(3, 0, 0), hardwareRevision,
                                                       QStringLiteral("SN-TEST-1"), type, true);
}

std::unique_ptr<fwup::LegacySystemIdentity> legacyIdentity(fwup::DetectorType type)
{
    return std::make_unique<fwup::LegacySystemIdentity>(fwup::LegacySystemIdentity::Modules{}, type, false,
                                                        QStringLiteral("SN-LEGACY-1"), 0, nullptr);
}

fwup::ToskarFirmwareCatalogFile toskarFile(const QString &path, std::uint32_t appBlock, std::int32_t hardwareRevision,
                                           fwup::DetectorType type)
{
    // The net block is always appBlock + 1, so appBlock 0 gives 0/1, as in the tests' expected
    // manifest. Files with distinct appBlock values differ in both indices.
    return fwup::ToskarFirmwareCatalogFile(appBlock, appBlock + 1, type, fwup::Version(3, 7, 1), 5,
                                           hardwareRevision, path);
}

} // namespace quu::test
