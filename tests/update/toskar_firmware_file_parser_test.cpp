// The parser of the two-core packages lists one catalog entry per paired
// app-core image and supported hardware revision, for its own model only,
// and never throws, whatever the file holds.

#include "core/global_registry.h"
#include "firmware/brund_catalog_manager.h"
#include "firmware/catalog_test_support.h"
#include "firmware/filesystem_firmware_catalog.h"
#include "firmware/image_extraction_fixture.h"
#include "firmware/toskar_firmware_image_extractor.h"
#include "firmware/toskar_system_update.h"
#include "support/log_capture.h"
#include "update/toskar_firmware_file_parser.h"

namespace fwup {
namespace {

using namespace quu::test::qyb;
using quu::test::LogCapture;

// One entry as (app block, net block, hardware revision).
struct Listed
{
    // Package position of the app-core block, counting every block in the package, including
    // blocks of another model or blocks that fail to decrypt.
    std::uint32_t app;
    // Package position of the net-core block that the parser paired with the app-core block in the
    // same entry.
    std::uint32_t net;
    // Bit index taken from the app header's hardware mask. A mask of 0x0000000A has bits 1 and 3
    // set, so it lists revisions 1 and 3, lowest bit first.
    std::int32_t hardware;
    // Compares all three fields, so EXPECT_EQ on two vectors of Listed checks both the entries and
    // their order.
    bool operator==(const Listed &other) const
    {
        return app == other.app && net == other.net && hardware == other.hardware;
    }
};

// Lets googletest print a Listed in failure messages as readable numbers.
void PrintTo(const Listed &listed, std::ostream *out)
{
    *out << "{app " << listed.app << ", net " << listed.net << ", hw " << listed.hardware << "}";
}

// Builds packages in the fixture's folder and parses them with a parser for model 1 or model 2.
class ToskarFirmwareFileParserTest : public quu::test::ImageExtractionFixture
{
protected:
    // Any model other than 1 gives a model 2 parser. The block ids come from the number, so model
    // 2 expects "BRUNDA02" and "BRUNDN02". The same blockKey() is used for both cores.
    static ToskarFirmwareFileParser parserOf(int model)
    {
        const QByteArray number = "0" + QByteArray::number(model);
        return ToskarFirmwareFileParser(model == 1 ? DetectorType::BRUND_MODEL_1 : DetectorType::BRUND_MODEL_2,
                                        blockId("BRUNDA" + number), blockId("BRUNDN" + number), blockKey(),
                                        blockKey());
    }

    // Encrypted app-core block: a header whose compatibility id is 32 copies of one character,
    // then 300 pattern bytes. A key other than testBlockKey() makes a block the parser cannot
    // decrypt.
    static BlockFields app(const QByteArray &id, char compatibility, std::uint32_t hardwareMask,
                           const QByteArray &key = testBlockKey())
    {
        AppCoreHeaderFields fields = appHeader();
        fields.compatibilityId = QByteArray(32, compatibility);
        fields.compatibleHardwareVersions = hardwareMask;
        CryptoFields crypto;
        crypto.key = key;
        return encryptedBlock(id, appCoreHeader(fields) + patternBytes(300, 1), crypto);
    }

    // Encrypted net-core block with the default crypto. It pairs with an app block only when both
    // compatibility characters are equal.
    static BlockFields net(const QByteArray &id, char compatibility)
    {
        NetCoreHeaderFields fields;
        fields.compatibilityId = QByteArray(32, compatibility);
        return encryptedBlock(id, netCoreHeader(fields) + patternBytes(200, 2));
    }

    // Writes the blocks as one package into the fixture's folder and returns the path the parser
    // should read.
    QString writeBlocks(const std::vector<BlockFields> &blocks, const QString &name = QStringLiteral("package.qyb"))
    {
        PackageFields fields;
        fields.blocks = blocks;
        return writePackage(package(fields), name);
    }

    // Turns each entry into a Listed. dynamic_cast on a reference throws std::bad_cast if the
    // parser returned another catalog file type.
    static std::vector<Listed> listed(const std::vector<std::unique_ptr<IFirmwareCatalogFile>> &entries)
    {
        std::vector<Listed> out;
        for (const auto &entry : entries) {
            const auto &file = dynamic_cast<const ToskarFirmwareCatalogFile &>(*entry);
            out.push_back({file.cpuAppBlockIndex(), file.cpuNetBlockIndex(), file.compatibleHardwareRevision()});
        }
        return out;
    }
};

TEST_F(ToskarFirmwareFileParserTest, PairsEachAppImageWithTheFirstNetImageOfItsCompatibilityId)
{
    struct Case
    {
        const char *name;
        std::vector<BlockFields> blocks;
        std::vector<Listed> expected;
        // Counts one "Adding block" line per set mask bit of each app block of the parser's model
        // that decrypts, whether or not a net block pairs with it. For example, the unpaired case
        // logs 1 line but lists nothing.
        int addingMessages;  // one per app-core record
    };
    // 32 bytes long, like a real key, but not testBlockKey(), so the block sealed with it fails to
    // decrypt.
    const QByteArray wrongKey = QByteArrayLiteral("TEST-ONLY-WRONG-BLOCK-KEY-012345");
    // Example for "the first of two matching net blocks": positions 0 (net 'b'), 1 (net 'a'), 2
    // (app 'a', mask 0x2), 3 (net 'a') give {2, 1, 1}. The first matching net block is chosen even
    // when it comes before the app block.
    const std::vector<Case> cases = {
        {"mask 0x0000000A gives hardware 1 then 3",
         {app("BRUNDA01", 'a', 0x0000000A), net("BRUNDN01", 'a')},
         {{0, 1, 1}, {0, 1, 3}}, 2},
        {"mask 0 gives nothing", {app("BRUNDA01", 'a', 0), net("BRUNDN01", 'a')}, {}, 0},
        {"bits 0 and 31", {net("BRUNDN01", 'a'), app("BRUNDA01", 'a', 0x80000001)}, {{1, 0, 0}, {1, 0, 31}}, 2},
        {"the first of two matching net blocks",
         {net("BRUNDN01", 'b'), net("BRUNDN01", 'a'), app("BRUNDA01", 'a', 0x2), net("BRUNDN01", 'a')},
         {{2, 1, 1}}, 1},
        {"one net block serves two app blocks",
         {app("BRUNDA01", 'a', 0x2), app("BRUNDA01", 'a', 0x4), net("BRUNDN01", 'a')},
         {{0, 2, 1}, {1, 2, 2}}, 2},
        {"an app block without a pair", {app("BRUNDA01", 'a', 0x2), net("BRUNDN01", 'b')}, {}, 1},
        {"another model's blocks are skipped",
         {app("BRUNDA02", 'a', 0x2), app("BRUNDA01", 'a', 0x2), net("BRUNDN02", 'a'), net("BRUNDN01", 'a')},
         {{1, 3, 1}}, 1},
        {"a block that does not decrypt is skipped",
         {app("BRUNDA01", 'a', 0x2, wrongKey), app("BRUNDA01", 'a', 0x8), net("BRUNDN01", 'a')},
         {{1, 2, 3}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBlocks(c.blocks);
        // Starts capturing only after the package is written, so only the parser's own log lines
        // are counted.
        LogCapture log;
        const auto entries = parserOf(1).parse(path);
        EXPECT_EQ(listed(entries), c.expected);
        EXPECT_EQ(log.lines(QtDebugMsg).filter("Adding block").size(), c.addingMessages);
        // Skipped blocks (wrong key, other model, no pair) must pass without any warning.
        EXPECT_TRUE(log.warnings().isEmpty()) << log.joined().toStdString();
        // Every entry carries the package's common data: the parser's product type, version 3.7.1,
        // ICD revision 9 and the exact path that was parsed.
        for (const auto &entry : entries) {
            const auto &file = dynamic_cast<const ToskarFirmwareCatalogFile &>(*entry);
            EXPECT_EQ(file.productType(), DetectorType::BRUND_MODEL_1);
            EXPECT_EQ(file.version(), Version(3, 7, 1));
            EXPECT_EQ(file.bluetoothIcdRevision(), 9);
            EXPECT_EQ(file.filePath(), path);
        }
    }
}

TEST_F(ToskarFirmwareFileParserTest, EachModelsParserListsOnlyItsOwnPackages)
{
    struct Case
    {
        int packageModel;
        int parserModel;
        std::vector<Listed> expected;
    };
    const std::vector<Case> cases = {
        {1, 1, {{0, 1, 1}, {0, 1, 3}}}, {1, 2, {}}, {2, 1, {}}, {2, 2, {{0, 1, 1}, {0, 1, 3}}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "package of model " << c.packageModel << ", parser of model "
                                        << c.parserModel);
        const QByteArray number = "0" + QByteArray::number(c.packageModel);
        const QString path = writeBlocks({app("BRUNDA" + number, 'a', 0xA), net("BRUNDN" + number, 'a')});
        LogCapture log;
        const auto entries = parserOf(c.parserModel).parse(path);
        EXPECT_EQ(listed(entries), c.expected);
        for (const auto &entry : entries)
            EXPECT_EQ(entry->productType(), c.parserModel == 1 ? DetectorType::BRUND_MODEL_1 : DetectorType::BRUND_MODEL_2);
        // Another model's package passes silently.
        EXPECT_EQ(log.count("Failed"), 0) << log.joined().toStdString();
    }
}

TEST_F(ToskarFirmwareFileParserTest, TheEntriesKeepThePathAsGiven)
{
    // The returned path is not needed here, because the path below names the same file through
    // "/./".
    writeBlocks({app("BRUNDA01", 'a', 0x2), net("BRUNDN01", 'a')});
    // The "/./" segment checks that the parser stores the path verbatim and does not canonicalise
    // it.
    const QString path = folder_.path() + QStringLiteral("/./package.qyb");
    const auto entries = parserOf(1).parse(path);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front()->filePath(), path);
}

TEST_F(ToskarFirmwareFileParserTest, AFileThatIsNoPackageGivesNothingAndThrowsNothing)
{
    PackageFields fields;
    fields.blocks = {app("BRUNDA01", 'a', 0x2), net("BRUNDN01", 'a')};
    const QByteArray good = package(fields);
    // Same blocks as the good package, but with 50 extra bytes appended.
    PackageFields tail = fields;
    tail.appended = patternBytes(50, 4);
    // The header declares the good package's length, so the file on disk is 50 bytes longer than
    // its header says.
    tail.header.fileLength = static_cast<std::uint32_t>(good.size());
    const std::vector<std::pair<const char *, QByteArray>> files = {
        {"not a package", patternBytes(4000, 9)},
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() - 64)},
        {"corrupt tail", package(tail)},
    };
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        const QString path = writePackage(bytes, QStringLiteral("damaged.qyb"));
        LogCapture log;
        std::vector<std::unique_ptr<IFirmwareCatalogFile>> entries;
        // Every damaged input must come back as an empty list, never as an exception.
        EXPECT_NO_THROW(entries = parserOf(1).parse(path));
        EXPECT_TRUE(entries.empty());
        // Each damaged file gives exactly two debug lines with this prefix and no warning at all.
        EXPECT_EQ(log.lines(QtDebugMsg).filter("Failed to load QYB for parsing:").size(), 2) << log.joined().toStdString();
        EXPECT_TRUE(log.warnings().isEmpty()) << log.joined().toStdString();
    }
    LogCapture log;
    // A path with no file behind it fails the same way: empty list and two "Failed to load" lines.
    EXPECT_TRUE(parserOf(1).parse(folder_.filePath(QStringLiteral("missing.qyb"))).empty());
    EXPECT_EQ(log.count("Failed to load QYB for parsing:"), 2);
}

TEST_F(ToskarFirmwareFileParserTest, AMissingGeneratorIsAMisconfiguration)
{
    const QString path = writeBlocks({app("BRUNDA01", 'a', 0x2), net("BRUNDN01", 'a')});
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"BRUNDA01", "Misconfiguration to handle Toskar CPUAPP firmware"},
        {"BRUNDN01", "Cannot find auth response generator for CPUNET Block."},
    };
    // Removes one core's auth generator per case. Either removal gives an empty list and exactly
    // one critical line, with different text for the app core and the net core.
    for (const auto &[id, expected] : cases) {
        SCOPED_TRACE(id.toStdString());
        removeAuthGenerator(id);
        LogCapture log;
        EXPECT_TRUE(parserOf(1).parse(path).empty());
        EXPECT_EQ(log.lines(QtCriticalMsg), QStringList{expected});
        // Puts the generator back so the next case lacks only its own generator.
        installTestAuthGenerator(id);
    }
}

// A package goes parser, catalog, extractor and comes out as the two images.
TEST_F(ToskarFirmwareFileParserTest, APackageComesOutOfTheCatalogAsItsImages)
{
    // The snapshot restores the global registry when the test ends. Clearing it and adding only
    // BrundCatalogManager makes the catalog use that manager alone.
    GlobalRegistrySnapshot<ICatalogManager> registrySnapshot;
    globalRegistry<ICatalogManager>().clear();
    addToGlobalRegistry<ICatalogManager, BrundCatalogManager>();

    const QByteArray appImage = patternBytes(7000, 5);
    const QByteArray netImage = patternBytes(4100, 6);
    PackageFields fields;
    // Position 0 belongs to model 2 and is skipped. The model 1 net and app blocks are built from
    // default header fields, with known payloads after the headers.
    fields.blocks = {net("BRUNDN02", 'a'), encryptedBlock("BRUNDN01", netCoreHeader({}) + netImage),
                     encryptedBlock("BRUNDA01", appCoreHeader(appHeader()) + appImage)};
    const QString path = writePackage(package(fields));

    FilesystemFirmwareCatalog catalog{QDir(folder_.filePath(QStringLiteral("catalog")))};
    // Each listed entry must be accepted by the catalog.
    for (const auto &entry : parserOf(1).parse(path))
        ASSERT_TRUE(catalog.addOrUpdateFirmware(*entry));
    // Exactly one catalog entry must match a model 1 identity built with 3.
    const auto found = catalog.findFirmware(*quu::test::brundIdentity(DetectorType::BRUND_MODEL_1, 3));
    ASSERT_EQ(found.size(), 1u);

    // Uses the model 1 block ids and the same key for both cores, as the parser did.
    const ToskarFirmwareImageExtractor extractor(blockId("BRUNDA01"), blockId("BRUNDN01"), blockKey(), blockKey());
    const std::unique_ptr<ISystemUpdate> update = extractor.extract(*found.front());
    ASSERT_NE(update, nullptr);
    const auto &images = dynamic_cast<const ToskarSystemUpdate &>(*update).componentUpdate();
    // The extracted files must hold exactly the payloads that followed the headers, with the
    // headers stripped.
    EXPECT_EQ(quu::test::readWholeFile(images.cpuAppFile().fileName()), appImage);
    EXPECT_EQ(quu::test::readWholeFile(images.cpuNetFile().fileName()), netImage);
}

} // namespace
} // namespace fwup
