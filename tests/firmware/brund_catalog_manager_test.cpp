/*
 * These tests cover the Brund catalogue manager, which writes firmware entries into a JSON
 * manifest keyed by detector type and later finds them again for a connected accessory's identity.
 * The addToCatalog tests start from an empty or hand-made manifest. They check the six members
 * each entry gets, when an entry is replaced and when one is appended, how values that are not
 * arrays and bad elements are repaired, and the debug lines. The findFirmware tests read a fixed
 * manifest and check matching on the low eight bits of the hardware revision. LogCapture records
 * the Qt messages of each step so the tests can check them.
 */
#include "firmware/brund_catalog_manager.h"

#include "firmware/catalog_test_support.h"
#include "firmware/legacy_firmware_catalog_file.h"
#include "firmware/toskar_firmware_catalog_file.h"
#include "support/log_capture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace fwup {
namespace {

using quu::test::brundIdentity;
using quu::test::LogCapture;
using quu::test::toskarFile;

// These are two distinct checksums, so a test can show that the checksum is not part of what makes
// two entries the same.
const QString kChecksumA = QStringLiteral("2b8f4123610a6e87bc939124bcd41951");
const QString kChecksumB = QStringLiteral("cf161b8f05193e35d2c88c4ed1e45573");

// QJsonDocument::object() gives an empty object when the text does not parse to an object, so a
// typo here shows up as an empty manifest.
QJsonObject parseObject(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(ToskarFirmwareCatalogFileTest, InstallsTheAccessoryApplicationVersion)
{
    // The arguments are, in order: CPU app block 4, CPU net block 5, type, version, Bluetooth ICD
    // 7, hardware revision 257 and path.
    const ToskarFirmwareCatalogFile file(4, 5, DetectorType::BRUND_MODEL_2, Version(1, 2, 3), 7, 257,
                                         QStringLiteral("/x/y"));
    ComponentVersions expected;
    // The single component-versions entry is the application version, stored under key 10.
    expected.insert(10, Version(1, 2, 3));
    EXPECT_EQ(file.componentVersions(), expected);
    EXPECT_EQ(file.productType(), DetectorType::BRUND_MODEL_2);
    EXPECT_EQ(file.filePath(), QStringLiteral("/x/y"));
    EXPECT_EQ(file.cpuAppBlockIndex(), 4u);
    EXPECT_EQ(file.cpuNetBlockIndex(), 5u);
    EXPECT_EQ(file.bluetoothIcdRevision(), 7);
    EXPECT_EQ(file.compatibleHardwareRevision(), 257);
}

// The listed detector types map to their keys. Any other value, including 0 and 4000, gets "_" and
// a warning.
TEST(CatalogKeyForTypeTest, KeysOfTheTableAndTheSentinelKey)
{
    const struct
    {
        std::uint32_t type;
        const char *key;
        bool warns;
    } cases[] = {
        {8, "brundModel1", false},       {9, "brundModel2", false},   {16, "vorante1418Brimmet", false},
        {19, "boltenBrimmet", false},    {21, "k-bolda_proBrimmet", false}, {0, "_", true},
        {3, "_", true},                  {25, "_", true},             {4000, "_", true},
    };
    for (const auto &c : cases) {
        // A fresh capture for each case keeps one case's warning from being counted for the next.
        LogCapture messages;
        EXPECT_EQ(catalogKeyForType(static_cast<DetectorType>(c.type)), QLatin1String(c.key)) << c.type;
        EXPECT_EQ(messages.contains(QtWarningMsg,
                                    QStringLiteral("Handled request for JSON key for a sentinel / placeholder "
                                                   "detector type")),
                  c.warns)
            << c.type;
    }
}

// The manifest starts empty, so the first add must create the key and its array.
class BrundCatalogManagerAddTest : public ::testing::Test
{
protected:
    BrundCatalogManager manager;
    QJsonObject manifest;
};

TEST_F(BrundCatalogManagerAddTest, NewKeyGetsAnEntryWithExactlyTheSixMembers)
{
    LogCapture messages;
    // The path "/in/a" is not stored. Of the six members, only the version is written as a string,
    // "3.7.1", and the rest are written as numbers.
    manager.addToCatalog(manifest, ToskarFirmwareCatalogFile(3, 4, DetectorType::BRUND_MODEL_1, Version(3, 7, 1), 5,
                                                             2, QStringLiteral("/in/a")),
                         kChecksumA);
    EXPECT_EQ(manifest, parseObject(R"({"brundModel1": [{
        "firmwareMd5Checksum": "2b8f4123610a6e87bc939124bcd41951", "cpuAppBlockIndex": 3, "cpuNetBlockIndex": 4,
        "applicationSoftwareVersion": "3.7.1", "bluetoothIcdRevision": 5, "compatibleHardwareRevision": 2}]})"));
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("added entry")));
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("Updating catalogue entry for brundModel1")));
}

TEST_F(BrundCatalogManagerAddTest, SameFiveValuesReplaceTheEntryWhateverTheChecksum)
{
    // The two files differ only in path and checksum, so the second add replaces the entry and
    // leaves the newer checksum B.
    manager.addToCatalog(manifest, toskarFile(QStringLiteral("/in/a")), kChecksumA);
    manager.addToCatalog(manifest, toskarFile(QStringLiteral("/in/b")), kChecksumB);
    const QJsonArray entries = manifest.value(QLatin1String("brundModel1")).toArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0)[QLatin1String("firmwareMd5Checksum")].toString(), kChecksumB);
}

TEST_F(BrundCatalogManagerAddTest, AnyOtherValueAppendsAnEntry)
{
    const ToskarFirmwareCatalogFile base = toskarFile(QStringLiteral("/in/a"));
    // Each variant changes exactly one of the five values that make up an entry's identity: app
    // block, net block, version, ICD or hardware revision.
    const ToskarFirmwareCatalogFile variants[] = {
        ToskarFirmwareCatalogFile(1, 1, DetectorType::BRUND_MODEL_1, Version(3, 7, 1), 5, 2, QString()),
        ToskarFirmwareCatalogFile(0, 2, DetectorType::BRUND_MODEL_1, Version(3, 7, 1), 5, 2, QString()),
        ToskarFirmwareCatalogFile(0, 1, DetectorType::BRUND_MODEL_1, Version(3, 7, 2), 5, 2, QString()),
        ToskarFirmwareCatalogFile(0, 1, DetectorType::BRUND_MODEL_1, Version(3, 7, 1), 6, 2, QString()),
        ToskarFirmwareCatalogFile(0, 1, DetectorType::BRUND_MODEL_1, Version(3, 7, 1), 5, 258, QString()),
    };
    for (const auto &variant : variants) {
        QJsonObject oneManifest;
        // A new manifest for each variant keeps the count at exactly the base entry plus the
        // variant's own entry.
        manager.addToCatalog(oneManifest, base, kChecksumA);
        manager.addToCatalog(oneManifest, variant, kChecksumA);
        EXPECT_EQ(oneManifest.value(QLatin1String("brundModel1")).toArray().size(), 2);
    }
}

TEST_F(BrundCatalogManagerAddTest, RepairsAValueThatIsNotAnArrayAndDropsBadElements)
{
    // The 42 must become a one-element array. In brundModel2, the 1 and the "x" are dropped, while
    // the object that has only cpuAppBlockIndex 9 is kept because it is an object.
    manifest = parseObject(R"({"brundModel1": 42, "brundModel2": [1, {"cpuAppBlockIndex": 9}, "x"], "other": 7})");
    LogCapture messages;
    manager.addToCatalog(manifest, toskarFile(QStringLiteral("/a")), kChecksumA);
    manager.addToCatalog(manifest, toskarFile(QStringLiteral("/a"), 0, 2, DetectorType::BRUND_MODEL_2), kChecksumA);

    EXPECT_EQ(manifest.value(QLatin1String("brundModel1")).toArray().size(), 1);
    const QJsonArray model2 = manifest.value(QLatin1String("brundModel2")).toArray();
    // The kept object comes first and the new entry is appended after it, because their values
    // differ.
    ASSERT_EQ(model2.size(), 2);
    EXPECT_EQ(model2.at(0)[QLatin1String("cpuAppBlockIndex")].toInt(), 9);
    EXPECT_EQ(model2.at(1)[QLatin1String("firmwareMd5Checksum")].toString(), kChecksumA);
    EXPECT_EQ(manifest.value(QLatin1String("other")).toInt(), 7) << "other keys are left alone";
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("is not an array. Repairing.")));
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("Found bad entry in catalogue during update. Removing")));
}

TEST_F(BrundCatalogManagerAddTest, EntryLineNamesWhatHappened)
{
    LogCapture messages;
    // The log line lists the values the entry got: app block 7, net block 8, software 3.7.1, ICD 5
    // and hardware 1.
    manager.addToCatalog(manifest, toskarFile(QStringLiteral("/a"), 7, 1), kChecksumA);
    EXPECT_TRUE(messages.contains(QtDebugMsg,
                                  QStringLiteral("Updating catalogue entry for brundModel1 - CPU App Index: 7, CPU Net "
                                                 "Index: 8, Sw: 3.7.1, Bluetooth ICD: 5, Hw: 1")));
    // App block 8 differs from the stored entry's 7, so this add logs "Appending" instead of
    // "Updating".
    manager.addToCatalog(manifest, toskarFile(QStringLiteral("/a"), 8, 1), kChecksumA);
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("Appending catalogue entry for brundModel1 - CPU App "
                                                             "Index: 8")));
}

TEST_F(BrundCatalogManagerAddTest, OtherKindsOfCatalogFileLeaveTheManifestAlone)
{
    manifest = parseObject(R"({"brundModel1": []})");
    const QJsonObject before = manifest;
    ComponentVersions versions;
    versions.insert(10, Version(1, 0, 0));
    LogCapture messages;
    // A legacy catalogue file is not the kind this manager writes, so the manifest is compared to
    // its earlier copy and must be unchanged.
    manager.addToCatalog(manifest, LegacyFirmwareCatalogFile(QStringLiteral("/a"), DetectorType::BRUND_MODEL_1, versions),
                         kChecksumA);
    EXPECT_EQ(manifest, before);
    EXPECT_TRUE(messages.contains(QtDebugMsg,
                                  QStringLiteral("This firmware cannot be added to the catalog by this catalog manager")));
}

class BrundCatalogManagerFindTest : public ::testing::Test
{
protected:
    BrundCatalogManager manager;
    // A found file's path is this folder joined with the entry's checksum.
    QDir folder{QStringLiteral("/catalog/folder")};
    // Revisions 1, 257 (1 in its low byte), 2, then a non-object and an entry
    // without members.
    QJsonObject manifest = parseObject(R"({"brundModel2": [
        {"firmwareMd5Checksum": "2b8f4123610a6e87bc939124bcd41951", "cpuAppBlockIndex": 0, "cpuNetBlockIndex": 1,
         "applicationSoftwareVersion": "3.7.1", "bluetoothIcdRevision": 5, "compatibleHardwareRevision": 1},
        {"firmwareMd5Checksum": "cf161b8f05193e35d2c88c4ed1e45573", "cpuAppBlockIndex": 2, "cpuNetBlockIndex": 3,
         "applicationSoftwareVersion": "3.8.0", "bluetoothIcdRevision": 6, "compatibleHardwareRevision": 257},
        {"firmwareMd5Checksum": "ef1c5040cf70571ad8d43bb3371fa307", "cpuAppBlockIndex": 4, "cpuNetBlockIndex": 5,
         "applicationSoftwareVersion": "3.9.0", "bluetoothIcdRevision": 7, "compatibleHardwareRevision": 2},
        "not an object",
        {}
    ]})");
};

TEST_F(BrundCatalogManagerFindTest, MatchesTheHardwareRevisionInItsLowEightBits)
{
    LogCapture messages;
    // An identity with revision 1 matches the entries with 1 and with 257 (257 & 0xFF = 1), but
    // not the one with 2. The found files keep the manifest's order.
    const auto found = manager.findFirmware(*brundIdentity(DetectorType::BRUND_MODEL_2, 1), folder, manifest);
    ASSERT_EQ(found.size(), 2u);
    const auto *first = dynamic_cast<const ToskarFirmwareCatalogFile *>(found[0].get());
    const auto *second = dynamic_cast<const ToskarFirmwareCatalogFile *>(found[1].get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filePath(), folder.filePath(QStringLiteral("2b8f4123610a6e87bc939124bcd41951")));
    EXPECT_EQ(first->productType(), DetectorType::BRUND_MODEL_2) << "taken from the identity";
    EXPECT_EQ(first->cpuAppBlockIndex(), 0u);
    EXPECT_EQ(first->cpuNetBlockIndex(), 1u);
    EXPECT_EQ(first->version(), Version(3, 7, 1));
    EXPECT_EQ(first->bluetoothIcdRevision(), 5);
    EXPECT_EQ(second->cpuAppBlockIndex(), 2u);
    EXPECT_EQ(second->version(), Version(3, 8, 0));
    EXPECT_EQ(second->compatibleHardwareRevision(), 257);
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("Mis-matched compatible hardware version")));
    // The string element is logged and skipped. The empty object counts as revision 0, so it does
    // not match here.
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("Found non-object in firmware list")));
}

TEST_F(BrundCatalogManagerFindTest, AnEntryWithoutMembersMatchesRevisionZeroWithZeros)
{
    // With revision 0, only the empty object matches, and each of its missing members reads as
    // zero or as the default Version.
    const auto found = manager.findFirmware(*brundIdentity(DetectorType::BRUND_MODEL_2, 0), folder, manifest);
    ASSERT_EQ(found.size(), 1u);
    const auto *file = dynamic_cast<const ToskarFirmwareCatalogFile *>(found[0].get());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->cpuAppBlockIndex(), 0u);
    EXPECT_EQ(file->version(), Version());
    EXPECT_EQ(file->compatibleHardwareRevision(), 0);
}

TEST_F(BrundCatalogManagerFindTest, NothingForOtherKeysOrOtherKindsOfSystem)
{
    LogCapture messages;
    // The manifest has no brundModel1 key, so the result is empty and the absence is logged.
    EXPECT_TRUE(manager.findFirmware(*brundIdentity(DetectorType::BRUND_MODEL_1, 1), folder, manifest).empty());
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("No firmware for the detector found")));
    // A legacy identity is refused even though its type has firmware in the manifest.
    EXPECT_TRUE(
        manager.findFirmware(*quu::test::legacyIdentity(DetectorType::BRUND_MODEL_2), folder, manifest).empty());
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("This manager cannot find files for this type of system")));
}

} // namespace
} // namespace fwup
