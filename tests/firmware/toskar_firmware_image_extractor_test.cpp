// The extractor turns a two-core catalog entry into two private image files
// equal to the builder's plaintexts less their metadata headers, and leaves
// nothing behind when anything about the package is wrong.

#include "firmware/catalog_test_support.h"
#include "firmware/image_extraction_fixture.h"
#include "firmware/legacy_firmware_catalog_file.h"
#include "firmware/toskar_firmware_image_extractor.h"
#include "firmware/toskar_system_update.h"
#include "support/log_capture.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace fwup {
namespace {

using namespace quu::test::qyb;
using quu::test::LogCapture;

// A block key different from testBlockKey(). Decrypting a block with it fails, which lets a case
// spoil the app block or the net block on its own.
const QByteArray kWrongKey = QByteArrayLiteral("TEST-ONLY-WRONG-BLOCK-KEY-012345");

// Opens the internal steps so an image can be written to a chosen path.
class OpenExtractor : public ToskarFirmwareImageExtractor
{
public:
    using ToskarFirmwareImageExtractor::Component;
    using ToskarFirmwareImageExtractor::extractCpuAppImage;
    using ToskarFirmwareImageExtractor::ToskarFirmwareImageExtractor;
};

// The fixture points TMPDIR at a private folder, so tempFiles() lists every image file an
// extraction creates or leaves behind.
class ToskarFirmwareImageExtractorTest : public quu::test::ImageExtractionFixture
{
protected:
    // Image bytes behind the metadata headers.
    const QByteArray appImage_ = patternBytes(5000, 1);
    // The two images differ in length and pattern, so a swapped or truncated image file fails the
    // byte comparisons.
    const QByteArray netImage_ = patternBytes(3001, 2);

    // Blocks: 0 app core, 1 net core.
    QString writeTwoCorePackage(const CryptoFields &appCrypto = {}, const CryptoFields &netCrypto = {})
    {
        PackageFields fields;
        // Each metadata header sits in front of its image inside the encrypted block. The
        // extractor must strip it, so the files are expected to equal appImage_ and netImage_
        // exactly. The crypto fields let a case damage one block.
        fields.blocks = {encryptedBlock(kAppBlockId, appCoreHeader(appHeader()) + appImage_, appCrypto),
                         encryptedBlock(kNetBlockId, netCoreHeader({}) + netImage_, netCrypto)};
        return writePackage(package(fields));
    }

    static ToskarFirmwareCatalogFile entryFor(const QString &path, std::uint32_t appIndex = 0,
                                              std::uint32_t netIndex = 1)
    {
        // The defaults point at blocks 0 and 1 as writeTwoCorePackage lays them out. The version
        // 3.7.1 given here is what the update must report.
        return ToskarFirmwareCatalogFile(appIndex, netIndex, DetectorType::BRUND_MODEL_1, Version(3, 7, 1), 9, 3, path);
    }

    static ToskarFirmwareImageExtractor extractor(const QByteArray &appKey = testBlockKey(),
                                                  const QByteArray &netKey = testBlockKey())
    {
        // The two keys are separate parameters, so a failure case can give a wrong key for one
        // core only.
        return ToskarFirmwareImageExtractor(blockId(kAppBlockId), blockId(kNetBlockId), blockKey(appKey),
                                            blockKey(netKey));
    }
};

TEST_F(ToskarFirmwareImageExtractorTest, ImagesAreTheDecryptedPayloadsWithoutTheirHeaders)
{
    const ToskarFirmwareCatalogFile entry = entryFor(writeTwoCorePackage());
    // extract reads the package named by the entry and returns a ToskarSystemUpdate that owns both
    // image files.
    std::unique_ptr<ISystemUpdate> first = extractor().extract(entry);
    ASSERT_NE(first, nullptr);
    const auto *update = dynamic_cast<const ToskarSystemUpdate *>(first.get());
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->productType(), DetectorType::BRUND_MODEL_1);
    EXPECT_EQ(update->componentVersions(), (ComponentVersions{{ComponentKey::kAccessoryApplication, Version(3, 7, 1)}}));

    const QString appPath = update->componentUpdate().cpuAppFile().fileName();
    const QString netPath = update->componentUpdate().cpuNetFile().fileName();
    EXPECT_EQ(quu::test::readWholeFile(appPath), appImage_);
    EXPECT_EQ(quu::test::readWholeFile(netPath), netImage_);
    const QString folder = QRegularExpression::escape(tempFolder());
    // Both files must lie directly in the fixture's folder, with six name characters before the
    // component suffix. escape keeps the folder path literal inside the pattern.
    EXPECT_TRUE(QRegularExpression("^" + folder + "/[^/]{6}cpuapp\\.upd$").match(appPath).hasMatch()) << appPath.toStdString();
    EXPECT_TRUE(QRegularExpression("^" + folder + "/[^/]{6}cpunet\\.upd$").match(netPath).hasMatch()) << netPath.toStdString();
    for (const QString &path : {appPath, netPath}) {
        const auto permissions = QFileInfo(path).permissions();
        // All group and other bits must be clear, so only the owner can read or write the
        // extracted images.
        EXPECT_EQ(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                 QFileDevice::WriteOther),
                  QFileDevice::Permissions{})
            << path.toStdString();
    }

    // A second extraction has its own files; each pair goes with its update.
    std::unique_ptr<ISystemUpdate> second = extractor().extract(entry);
    ASSERT_NE(second, nullptr);
    // Two live updates mean four files, so the names of the two extractions do not collide.
    EXPECT_EQ(tempFiles().size(), 4);
    // Destroying the first update deletes exactly its own pair and leaves the second update's two
    // files.
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(appPath));
    EXPECT_FALSE(QFileInfo::exists(netPath));
    EXPECT_EQ(tempFiles().size(), 2);
    second.reset();
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(ToskarFirmwareImageExtractorTest, ALegacyEntryMakesNoFiles)
{
    LogCapture log;
    // A legacy entry has no block indexes. The extractor refuses it with the warning below and
    // creates no file.
    const LegacyFirmwareCatalogFile entry(writeTwoCorePackage(), DetectorType::BRUND_MODEL_1, {});
    EXPECT_EQ(extractor().extract(entry), nullptr);
    EXPECT_EQ(log.warnings(), QStringList{"This firmware cannot be extracted by this extractor."});
    EXPECT_TRUE(tempFiles().isEmpty());
}

// One way for extraction to fail. level and expected name the message that marks the cause.
// netAttempted is true only when the app image succeeded and the net core was then tried.
struct FailureCase
{
    const char *name;
    std::uint32_t appIndex = 0;
    std::uint32_t netIndex = 1;
    QByteArray appKey = testBlockKey();
    QByteArray netKey = testBlockKey();
    CryptoFields appCrypto;
    // Optional. It runs before the log is captured, so its own output is not checked.
    std::function<void()> arrange;  // run before the extraction
    QtMsgType level;
    QString expected;                // a message of that level contains it
    bool netAttempted;
};

CryptoFields withPadding(std::uint8_t count)
{
    CryptoFields crypto;
    crypto.paddingCount = count;
    return crypto;
}

CryptoFields withPayloadDigest(const QByteArray &digest)
{
    CryptoFields crypto;
    crypto.maskedPayloadDigest = digest;
    return crypto;
}

TEST_F(ToskarFirmwareImageExtractorTest, EveryFailureEndsWithoutUpdateAndWithoutFiles)
{
    // The first case uses two blocks, so index 2 is one past the end. In the second case the app
    // index points at the net block, whose id is BRUNDN01 rather than BRUNDA01. A digest of 32
    // zero bytes does not match the payload.
    const std::vector<FailureCase> cases = {
        {"block index equal to the block count", 2, 1, testBlockKey(), testBlockKey(), {}, {}, QtWarningMsg,
         "does not have block 2", false},
        {"app index at the net-core block", 1, 1, testBlockKey(), testBlockKey(), {}, {}, QtDebugMsg,
         "Retrieved block blockId does not match expected blockId! Expected:  BRUNDA01  got:  BRUNDN01", false},
        {"wrong app block key", 0, 1, kWrongKey, testBlockKey(), {}, {}, QtWarningMsg, "Failed to read block:",
         false},
        {"no generator for the app block id", 0, 1, testBlockKey(), testBlockKey(), {},
         [] { removeAuthGenerator("BRUNDA01"); }, QtCriticalMsg,
         "Misconfiguration: No AuthResponseGenerator for blocks of type \"BRUNDA01\"", false},
        {"payload digest that does not hold", 0, 1, testBlockKey(), testBlockKey(),
         withPayloadDigest(QByteArray(32, '\x00')), {}, QtWarningMsg,
         "Failed to read block: Block payload failed its digest check.", false},
        {"padding above 32 under a valid CRC", 0, 1, testBlockKey(), testBlockKey(), withPadding(33), {},
         QtWarningMsg, "Failed to read block: Invalid padding length.", false},
        {"app succeeds, net key wrong", 0, 1, testBlockKey(), kWrongKey, {}, {}, QtDebugMsg,
         "Failed to extract Toskar CPUNET firmware from", true},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes a fresh package, because appCrypto changes the app block's bytes.
        const QString path = writeTwoCorePackage(c.appCrypto);
        if (c.arrange)
            c.arrange();
        LogCapture log;
        EXPECT_EQ(extractor(c.appKey, c.netKey).extract(entryFor(path, c.appIndex, c.netIndex)), nullptr);
        EXPECT_TRUE(log.contains(c.level, c.expected)) << log.taggedLines().join('\n').toStdString();
        // Whatever the cause, the extractor also warns once with the package path, after the
        // component-level message.
        EXPECT_TRUE(log.contains(QtWarningMsg, "Could not extract toskar component firmware for file  \"" + path + "\""))
            << log.taggedLines().join('\n').toStdString();
        // Only the last case gets as far as the net core. Every other case stops at the app core.
        EXPECT_EQ(log.contains("Failed to extract Toskar CPUNET firmware from"), c.netAttempted);
        // Even in the last case, where the app image was already written, no file may remain.
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
        // Restores the generator that the fourth case removes, so later cases and tests can find
        // it.
        installTestAuthGenerator("BRUNDA01");
    }
}

TEST_F(ToskarFirmwareImageExtractorTest, NoExceptionLeavesForDamagedFiles)
{
    const QByteArray good = quu::test::readWholeFile(writeTwoCorePackage());
    // The first file is the valid package minus its last 100 bytes. The other two are arbitrary
    // bytes and an empty file.
    const std::vector<std::pair<const char *, QByteArray>> files = {
        {"truncated", good.left(good.size() - 100)},
        {"not a package", patternBytes(4000, 9)},
        {"empty", QByteArray()},
    };
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        LogCapture log;
        // The same name is used each time, so each damaged file overwrites the one before.
        const QString path = writePackage(bytes, QStringLiteral("damaged.qyb"));
        EXPECT_EQ(extractor().extract(entryFor(path)), nullptr);
        // All three must fail while the package file is being loaded, with a warning instead of an
        // exception.
        EXPECT_TRUE(log.contains(QtWarningMsg, "Failed to load QYB @")) << log.joined().toStdString();
        EXPECT_TRUE(tempFiles().isEmpty());
    }
}

TEST_F(ToskarFirmwareImageExtractorTest, AnImageThatCannotBeWrittenInFullFails)
{
    const QString path = writeTwoCorePackage();
    // OpenExtractor exposes extractCpuAppImage, so the output path can be chosen directly.
    const OpenExtractor open(blockId(kAppBlockId), blockId(kNetBlockId), blockKey(), blockKey());
    const OpenExtractor::Component app{blockId(kAppBlockId), blockKey()};
    {
        LogCapture log;
        // A full disk: every write into /dev/full fails, even for root.
        EXPECT_FALSE(open.extractCpuAppImage(app, path, 0, QStringLiteral("/dev/full")));
        EXPECT_TRUE(log.contains(QtWarningMsg, "Could not write \"/dev/full\" -")) << log.joined().toStdString();
    }
    {
        LogCapture log;
        // An empty path cannot be opened, so the failure is reported by the open warning instead.
        EXPECT_FALSE(open.extractCpuAppImage(app, path, 0, QString()));
        EXPECT_TRUE(log.contains(QtWarningMsg, "Could not open \"\" -")) << log.joined().toStdString();
    }
}

} // namespace
} // namespace fwup
