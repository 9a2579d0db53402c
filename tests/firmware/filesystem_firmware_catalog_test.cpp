/*
 * Checks FilesystemFirmwareCatalog against a real temporary folder. SetUp registers
 * BrundCatalogManager as the only manager and makes an "in" folder for source files. Each test
 * then adds or finds firmware and compares the digest-named copies, the exact manifest bytes and
 * the folder listing with expected values. ThrowingCatalogManager makes the manager step throw,
 * FileSizeLimit makes writes fail past a size the way a full disk does, and statOf inspects file
 * types with or without following links. The groups cover adding and finding, loading and pruning,
 * unreadable manifests, failed writes, links, and a second instance that finds the catalog locked.
 */
#include "firmware/filesystem_firmware_catalog.h"

#include "core/global_registry.h"
#include "firmware/brund_catalog_manager.h"
#include "firmware/catalog_test_support.h"
#include "firmware/legacy_firmware_catalog_file.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fwup {
namespace {

using quu::test::brundIdentity;
using quu::test::LogCapture;
using quu::test::readWholeFile;
using quu::test::toskarFile;
using quu::test::writeWholeFile;

// MD5 digests of the test contents, computed independently.
const QString kMd5A = QStringLiteral("2b8f4123610a6e87bc939124bcd41951"); // "firmware-a"
const QString kMd5B = QStringLiteral("cf161b8f05193e35d2c88c4ed1e45573"); // "firmware-b"
const QString kMd5C = QStringLiteral("ef1c5040cf70571ad8d43bb3371fa307"); // "firmware-c"

// The manifest after adding "firmware-a" as block 0/1, 3.7.1, ICD 5, hardware 2,
// as an independent JSON writer (four spaces, sorted keys) puts it.
const QByteArray kManifestWithA = "{\n    \"brundModel1\": [\n        {\n"
                                  "            \"applicationSoftwareVersion\": \"3.7.1\",\n"
                                  "            \"bluetoothIcdRevision\": 5,\n"
                                  "            \"compatibleHardwareRevision\": 2,\n"
                                  "            \"cpuAppBlockIndex\": 0,\n"
                                  "            \"cpuNetBlockIndex\": 1,\n"
                                  "            \"firmwareMd5Checksum\": \"2b8f4123610a6e87bc939124bcd41951\"\n"
                                  "        }\n    ]\n}\n";

// A second manager whose add always throws and whose find returns nothing, used to show that a
// throwing manager leaves the in-memory manifest unchanged.
class ThrowingCatalogManager : public ICatalogManager
{
public:
    // Throws without touching the object, so any change it sees comes from a manager that ran
    // before it.
    void addToCatalog(QJsonObject &, const IFirmwareCatalogFile &, const QString &) override
    {
        throw std::runtime_error("manager broke");
    }
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(const ISystemIdentity &, const QDir &,
                                                                          const QJsonObject &) const override
    {
        return {};
    }
};

// With followLinks false, lstat describes a symlink itself rather than its target. A failed call
// records a test failure and returns a zeroed struct.
struct stat statOf(const QString &path, bool followLinks)
{
    struct stat info = {};
    const QByteArray native = QFile::encodeName(path);
    const int result = followLinks ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    EXPECT_EQ(result, 0) << path.toStdString();
    return info;
}

// Makes writes past limitBytes fail (EFBIG) for as long as it lives, the way a
// full disk does, whoever runs the test (root included).
class FileSizeLimit
{
public:
    // Saves the current limit and ignores SIGXFSZ, so a write past the limit fails with EFBIG
    // instead of ending the test process. Only the soft limit is lowered, so the destructor can
    // raise it back to its saved value.
    explicit FileSizeLimit(rlim_t limitBytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = limitBytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    // Restores the limit before the signal handler, so no write between the two can raise SIGXFSZ
    // under its previous action.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_ = {};
    void (*previousHandler_)(int) = nullptr;
};

class FilesystemFirmwareCatalogTest : public ::testing::Test
{
protected:
    // The catalog folder itself is not made here. Tests that need files in it first call mkpath;
    // the others let the catalog create it.
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        globalRegistry<ICatalogManager>().clear();
        addToGlobalRegistry<ICatalogManager, BrundCatalogManager>();
        ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("in")));
    }

    QString catalogPath() const { return temp.filePath(QStringLiteral("catalog")); }
    QString inCatalog(const QString &name) const { return QDir(catalogPath()).filePath(name); }
    QString manifestPath() const { return inCatalog(QStringLiteral("firmware_file_catalog.json")); }
    QString badManifestPath() const { return inCatalog(QStringLiteral("firmware_file_catalog.json.bad")); }

    // A source file with that content outside the catalog.
    QString source(const QString &name, const QByteArray &content)
    {
        const QString path = temp.filePath(QStringLiteral("in/") + name);
        writeWholeFile(path, content);
        return path;
    }

    std::unique_ptr<FilesystemFirmwareCatalog> openCatalog()
    {
        return std::make_unique<FilesystemFirmwareCatalog>(QDir(catalogPath()));
    }

    // A manifest that does not parse gives an empty object.
    QJsonObject manifestOnDisk() const { return QJsonDocument::fromJson(readWholeFile(manifestPath())).object(); }

    // Names in the catalog folder, lock file included.
    QStringList catalogFolderEntries() const
    {
        // Hidden and System make the lock file and any leftover temporary file show. Sorting by
        // name makes the lists comparable as a whole.
        return QDir(catalogPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name);
    }

    // Declared before temp, so it is destroyed after the temporary folder.
    GlobalRegistrySnapshot<ICatalogManager> registrySnapshot;
    QTemporaryDir temp;
};

TEST_F(FilesystemFirmwareCatalogTest, AddStoresTheFileUnderItsMd5AndWritesTheManifest)
{
    auto catalog = openCatalog();
    const QString path = source(QStringLiteral("a.qyb"), "firmware-a");
    ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(path)));

    EXPECT_EQ(readWholeFile(inCatalog(kMd5A)), QByteArray("firmware-a"));
    EXPECT_TRUE(QFileInfo::exists(path)) << "the source stays where it is";
    EXPECT_EQ(readWholeFile(manifestPath()), kManifestWithA);
    EXPECT_EQ(catalogFolderEntries(),
              QStringList({kMd5A, QStringLiteral("firmware_file_catalog.json"),
                           QStringLiteral("firmware_file_catalog.lock")}))
        << "no temporary file is left behind";
}

TEST_F(FilesystemFirmwareCatalogTest, AddingTheSameContentAgainMakesNoCopyButSavesAgain)
{
    auto catalog = openCatalog();
    ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a.qyb"), "firmware-a"))));
    // The inode shows the second add keeps the existing copy. Any replacement, such as a rename
    // over it, would bring a new inode.
    const ino_t storedInode = statOf(inCatalog(kMd5A), false).st_ino;
    // Removing the manifest shows the second add writes it again even though no copy was made.
    ASSERT_TRUE(QFile::remove(manifestPath()));

    ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("again.qyb"), "firmware-a"))));
    EXPECT_EQ(statOf(inCatalog(kMd5A), false).st_ino, storedInode);
    EXPECT_EQ(readWholeFile(manifestPath()), kManifestWithA);
}

TEST_F(FilesystemFirmwareCatalogTest, SameValuesWithOtherContentTakeOverTheEntry)
{
    auto catalog = openCatalog();
    // Both files use toskarFile's defaults, so they carry the same values and differ only in
    // content.
    ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"))));
    ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("b"), "firmware-b"))));

    const QJsonArray entries = manifestOnDisk().value(QLatin1String("brundModel1")).toArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0)[QLatin1String("firmwareMd5Checksum")].toString(), kMd5B);
    EXPECT_TRUE(QFileInfo::exists(inCatalog(kMd5A))) << "nothing in the catalog deletes a stored file";
}

TEST_F(FilesystemFirmwareCatalogTest, LegacyEntryIsStoredWithoutAManifestEntry)
{
    auto catalog = openCatalog();
    // A legacy file with a single component version.
    ComponentVersions versions;
    versions.insert(10, Version(1, 0, 0));
    ASSERT_TRUE(catalog->addOrUpdateFirmware(LegacyFirmwareCatalogFile(
        source(QStringLiteral("c"), "firmware-c"), DetectorType::BRUND_MODEL_1, versions, Version(), QString())));
    EXPECT_EQ(readWholeFile(inCatalog(kMd5C)), QByteArray("firmware-c"));
    // "{\n}\n" is an empty object: the legacy file is copied in, but no family key is added for
    // it.
    EXPECT_EQ(readWholeFile(manifestPath()), QByteArray("{\n}\n"));
}

TEST_F(FilesystemFirmwareCatalogTest, FindsByTypeAndHardwareRevisionAcrossRuns)
{
    {
        auto catalog = openCatalog();
        ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"), 0, 1)));
        // Stored with hardware revision 257, yet found below for an identity with revision 1;
        // revision 2 is not.
        ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("b"), "firmware-b"), 1, 257)));
        ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("c"), "firmware-c"), 2, 2)));
        ASSERT_TRUE(catalog->addOrUpdateFirmware(
            toskarFile(source(QStringLiteral("c"), "firmware-c"), 3, 1, DetectorType::BRUND_MODEL_2)));
    }
    auto catalog = openCatalog();
    const auto found = catalog->findFirmware(*brundIdentity(DetectorType::BRUND_MODEL_1, 1));
    // Results follow the order of the adds: A, then B.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->filePath(), inCatalog(kMd5A));
    EXPECT_EQ(found[1]->filePath(), inCatalog(kMd5B));
    EXPECT_EQ(readWholeFile(found[1]->filePath()), QByteArray("firmware-b"));

    const auto model2 = catalog->findFirmware(*brundIdentity(DetectorType::BRUND_MODEL_2, 1));
    ASSERT_EQ(model2.size(), 1u);
    EXPECT_EQ(model2[0]->filePath(), inCatalog(kMd5C));
    // The model 2 entry was stored for revision 1, so revision 2 finds nothing.
    EXPECT_TRUE(catalog->findFirmware(*brundIdentity(DetectorType::BRUND_MODEL_2, 2)).empty());
    EXPECT_TRUE(catalog->findFirmware(*quu::test::legacyIdentity(DetectorType::BRUND_MODEL_1)).empty());
}

TEST_F(FilesystemFirmwareCatalogTest, TypeWithoutAKeyOfItsOwnUsesTheSentinelKey)
{
    auto catalog = openCatalog();
    LogCapture messages;
    // A detector type value with no family key of its own.
    ASSERT_TRUE(catalog->addOrUpdateFirmware(
        toskarFile(source(QStringLiteral("a"), "firmware-a"), 0, 2, static_cast<DetectorType>(3))));
    EXPECT_TRUE(messages.contains(QtWarningMsg, QStringLiteral("sentinel / placeholder detector type")));
    EXPECT_EQ(manifestOnDisk().value(QLatin1String("_")).toArray().size(), 1);
    // Another type value without a key finds the same entry, because both use "_".
    EXPECT_EQ(catalog->findFirmware(*brundIdentity(static_cast<DetectorType>(24), 2)).size(), 1u);
}

// Only keptEntry has a stored copy named by its digest inside the catalog. The other array items
// are dropped on load: a digest with no file, no digest, a path leading outside the catalog to a
// file that does exist, an upper-case digest one character short, and a non-object.
TEST_F(FilesystemFirmwareCatalogTest, LoadingPrunesEntriesWithoutAStoredFileAndTheDestructorSavesThat)
{
    ASSERT_TRUE(QDir().mkpath(catalogPath()));
    writeWholeFile(inCatalog(kMd5A), "firmware-a");
    ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("outside"))));
    writeWholeFile(temp.filePath(QStringLiteral("outside/file")), "x");
    const QString keptEntry = QStringLiteral(
        R"({"firmwareMd5Checksum": "%1", "cpuAppBlockIndex": 0, "cpuNetBlockIndex": 1,
            "applicationSoftwareVersion": "3.7.1", "bluetoothIcdRevision": 5, "compatibleHardwareRevision": 2})")
                                  .arg(kMd5A);
    const QString manifest = QStringLiteral(R"({
        "brundModel1": [
            {"firmwareMd5Checksum": "%2", "compatibleHardwareRevision": 2},
            %1,
            {"compatibleHardwareRevision": 2},
            {"firmwareMd5Checksum": "../outside/file", "compatibleHardwareRevision": 2},
            {"firmwareMd5Checksum": "2B8F4123610A6E87BC939124BCD4195", "compatibleHardwareRevision": 2},
            "not an object"
        ],
        "someOtherFamily": 5
    })")
                                 .arg(keptEntry, kMd5B);
    writeWholeFile(manifestPath(), manifest.toUtf8());

    {
        LogCapture messages;
        auto catalog = openCatalog();
        // The debug message about a missing file shows the pruning happened during load.
        EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("No file for")));
        const auto found = catalog->findFirmware(*brundIdentity(DetectorType::BRUND_MODEL_1, 2));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->filePath(), inCatalog(kMd5A));
    }
    // The destructor at the end of the block saved the pruned manifest. The unknown family key
    // stays but holds an empty array instead of 5.
    const QJsonObject expected = QJsonDocument::fromJson(
                                     QStringLiteral(R"({"brundModel1": [%1], "someOtherFamily": []})")
                                         .arg(keptEntry)
                                         .toUtf8())
                                     .object();
    EXPECT_EQ(manifestOnDisk(), expected);
}

TEST_F(FilesystemFirmwareCatalogTest, FilesThatCannotBeReadAreRefused)
{
    auto catalog = openCatalog();
    LogCapture messages;
    // Neither a missing path nor a directory is added, and no manifest is written for them.
    EXPECT_FALSE(catalog->addOrUpdateFirmware(toskarFile(temp.filePath(QStringLiteral("in/missing")))));
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("Cannot add non-existent file")));
    EXPECT_FALSE(catalog->addOrUpdateFirmware(toskarFile(temp.filePath(QStringLiteral("in")))));
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("Failed to open")));
    EXPECT_FALSE(QFileInfo::exists(manifestPath()));
}

TEST_F(FilesystemFirmwareCatalogTest, ManagerThatThrowsFailsTheAddAndLeavesNoPartialChange)
{
    // Registered after BrundCatalogManager from SetUp, so the Brund manager changes the manifest
    // first and this one then throws.
    addToGlobalRegistry<ICatalogManager, ThrowingCatalogManager>();
    auto catalog = openCatalog();
    LogCapture messages;
    EXPECT_FALSE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"))));
    EXPECT_TRUE(messages.contains(QtInfoMsg, QStringLiteral("Failed to update firmware entry:  \"manager broke\"")));
    EXPECT_FALSE(QFileInfo::exists(manifestPath())) << "not saved";
    // Saving afterwards writes the in-memory state. The empty object shows the Brund manager's
    // change was dropped along with the failed add.
    EXPECT_TRUE(catalog->saveManifest());
    EXPECT_EQ(manifestOnDisk(), QJsonObject()) << "the first manager's change was not kept";
}

// --- A manifest that cannot be read is kept, never overwritten ---

TEST_F(FilesystemFirmwareCatalogTest, UnreadableManifestIsKeptAsBadBeforeStartingEmpty)
{
    // Not JSON, an array, an empty file, a cut-off object and a plain string: none of them is a
    // JSON object.
    const QByteArray contents[] = {"not json at all", "[1, 2, 3]", "", "{\"brundModel1\": [", "\"text\""};
    for (const QByteArray &content : contents) {
        SCOPED_TRACE(content.toStdString());
        QDir(catalogPath()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(catalogPath()));
        // An older ".bad" file is in place each time, to show that the new unreadable manifest
        // replaces it.
        writeWholeFile(badManifestPath(), "an older bad manifest");
        writeWholeFile(manifestPath(), content);

        LogCapture messages;
        auto catalog = openCatalog();
        EXPECT_TRUE(messages.contains(QtWarningMsg, QStringLiteral("firmware_file_catalog.json.bad")))
            << messages.joined(QtWarningMsg).toStdString();
        EXPECT_FALSE(catalog->isReadOnly());
        EXPECT_EQ(readWholeFile(badManifestPath()), content);

        ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"))));
        EXPECT_EQ(readWholeFile(manifestPath()), kManifestWithA);
        EXPECT_EQ(readWholeFile(badManifestPath()), content);
    }
}

TEST_F(FilesystemFirmwareCatalogTest, DirectoryWhereTheManifestShouldBeIsMovedAside)
{
    // A non-empty directory at the manifest path.
    ASSERT_TRUE(QDir().mkpath(manifestPath()));
    writeWholeFile(QDir(manifestPath()).filePath(QStringLiteral("inner")), "kept");

    auto catalog = openCatalog();
    EXPECT_FALSE(catalog->isReadOnly());
    // The whole directory was renamed to the ".bad" name with its contents.
    EXPECT_EQ(readWholeFile(QDir(badManifestPath()).filePath(QStringLiteral("inner"))), QByteArray("kept"));
    ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"))));
    EXPECT_EQ(readWholeFile(manifestPath()), kManifestWithA);
}

TEST_F(FilesystemFirmwareCatalogTest, UnreadableManifestThatCannotBeKeptMakesTheCatalogReadOnly)
{
    // A non-empty directory at the ".bad" path, which the unreadable manifest cannot be moved
    // onto.
    ASSERT_TRUE(QDir().mkpath(badManifestPath() + QStringLiteral("/occupied")));
    writeWholeFile(manifestPath(), "garbage");
    {
        auto catalog = openCatalog();
        EXPECT_TRUE(catalog->isReadOnly());
        EXPECT_FALSE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"))));
    }
    // Even after the destructor, the unreadable manifest is untouched.
    EXPECT_EQ(readWholeFile(manifestPath()), QByteArray("garbage"));
}

TEST_F(FilesystemFirmwareCatalogTest, ManifestThatCannotBeOpenedForSavingFailsTheAdd)
{
    // Opened before the directory exists, so opening succeeds and only the save inside the add
    // fails.
    auto catalog = openCatalog();
    ASSERT_TRUE(QDir().mkpath(manifestPath()));
    LogCapture messages;
    EXPECT_FALSE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"))));
    EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("Failed to open manifest for saving: \"")))
        << messages.joined(QtDebugMsg).toStdString();
    EXPECT_TRUE(QFileInfo(manifestPath()).isDir());
    ASSERT_TRUE(QDir(manifestPath()).removeRecursively());
}

// --- Writes that fail, as they do on a full disk, lose nothing ---

TEST_F(FilesystemFirmwareCatalogTest, ManifestWriteThatFailsLeavesTheOldManifestWhole)
{
    auto catalog = openCatalog();
    ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"))));
    const QString pathB = source(QStringLiteral("b"), "firmware-b");
    LogCapture messages;
    {
        // The stored copy (10 bytes) fits, the new manifest does not.
        FileSizeLimit limit(64);
        EXPECT_FALSE(catalog->addOrUpdateFirmware(toskarFile(pathB, 1)));
    }
    EXPECT_TRUE(messages.contains(QtWarningMsg, QStringLiteral("Failed to write manifest")));
    // The old manifest is byte for byte as before, and the listing shows no temporary file left
    // behind.
    EXPECT_EQ(readWholeFile(manifestPath()), kManifestWithA);
    EXPECT_EQ(catalogFolderEntries(),
              QStringList({kMd5A, kMd5B, QStringLiteral("firmware_file_catalog.json"),
                           QStringLiteral("firmware_file_catalog.lock")}));

    // The entry stays in memory and reaches the disk with the next save.
    EXPECT_TRUE(catalog->saveManifest());
    EXPECT_EQ(manifestOnDisk().value(QLatin1String("brundModel1")).toArray().size(), 2);
}

TEST_F(FilesystemFirmwareCatalogTest, CopyThatFailsLeavesNothingUnderTheDigestName)
{
    // Smaller than the write buffer (the failure shows at the final flush)
    // and larger than it; digests computed independently.
    const struct
    {
        // Size of the source content, in bytes.
        int bytes;
        // File size limit while adding: 4 KiB for the 12 KiB case and 64 KiB for the 256 KiB case.
        rlim_t limit;
        const char *digest;
    } cases[] = {
        {12 * 1024, 4 * 1024, "eba9bbdc282938bf2984eb83af51caf6"},
        {256 * 1024, 64 * 1024, "d7bc7084a626c630a57cb53f89db6a5a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        // Each case starts from an empty catalog folder.
        QDir(catalogPath()).removeRecursively();
        auto catalog = openCatalog();
        const QByteArray content(c.bytes, 'q');
        const QString path = source(QStringLiteral("big"), content);
        LogCapture messages;
        {
            FileSizeLimit limit(c.limit);
            EXPECT_FALSE(catalog->addOrUpdateFirmware(toskarFile(path)));
        }
        EXPECT_TRUE(messages.contains(QtDebugMsg, QStringLiteral("Failed to copy")));
        // Only the lock remains: no partial copy under the digest name and no temporary file.
        EXPECT_EQ(catalogFolderEntries(), QStringList({QStringLiteral("firmware_file_catalog.lock")}));

        // The same add succeeds once the limit is lifted, so the failed copy blocks nothing.
        ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(path)));
        const auto found = catalog->findFirmware(*brundIdentity(DetectorType::BRUND_MODEL_1, 2));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->filePath(), inCatalog(QLatin1String(c.digest)));
        EXPECT_EQ(readWholeFile(found[0]->filePath()), content);
    }
}

TEST_F(FilesystemFirmwareCatalogTest, StoredCopyCutShortIsCopiedAgain)
{
    ASSERT_TRUE(QDir().mkpath(catalogPath()));
    // A file under A's digest that holds only the first 5 of the 10 bytes.
    writeWholeFile(inCatalog(kMd5A), "firmw");
    auto catalog = openCatalog();
    ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"))));
    // The name alone does not count as a stored copy: the short file was replaced with the full
    // content.
    EXPECT_EQ(readWholeFile(inCatalog(kMd5A)), QByteArray("firmware-a"));
}

TEST_F(FilesystemFirmwareCatalogTest, LinksToADeviceAreReplacedNeverWrittenThrough)
{
    // /dev/full is a character device whose writes always fail, so any write through a link to it
    // would fail the add.
    const QString device = QStringLiteral("/dev/full");
    if (!S_ISCHR(statOf(device, true).st_mode))
        GTEST_SKIP() << "no /dev/full here";
    ASSERT_TRUE(QDir().mkpath(catalogPath()));
    ASSERT_TRUE(QFile::link(device, manifestPath()));
    ASSERT_TRUE(QFile::link(device, inCatalog(kMd5A)));

    auto catalog = openCatalog();
    EXPECT_FALSE(catalog->isReadOnly());
    // The manifest link was moved aside as a link, without reading or writing through it.
    EXPECT_TRUE(QFileInfo(badManifestPath()).isSymLink()) << "the link itself is kept aside";
    ASSERT_TRUE(catalog->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"))));

    // The device is still a character device, and both catalog paths are now regular files holding
    // the expected bytes.
    EXPECT_TRUE(S_ISCHR(statOf(device, false).st_mode));
    EXPECT_TRUE(S_ISREG(statOf(manifestPath(), false).st_mode));
    EXPECT_TRUE(S_ISREG(statOf(inCatalog(kMd5A), false).st_mode));
    EXPECT_EQ(readWholeFile(inCatalog(kMd5A)), QByteArray("firmware-a"));
    EXPECT_EQ(readWholeFile(manifestPath()), kManifestWithA);
}

TEST_F(FilesystemFirmwareCatalogTest, CatalogFolderUnderARegularFileIsReadOnlyAndEmpty)
{
    writeWholeFile(temp.filePath(QStringLiteral("plain")), "a file");
    LogCapture messages;
    {
        // The folder would sit under a regular file, so it cannot be created.
        FilesystemFirmwareCatalog catalog(QDir(temp.filePath(QStringLiteral("plain/catalog"))));
        EXPECT_TRUE(messages.contains(QtWarningMsg, QStringLiteral("Failed to create firmware catalog at")));
        EXPECT_TRUE(catalog.isReadOnly());
        EXPECT_FALSE(catalog.addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"))));
        EXPECT_FALSE(catalog.saveManifest());
        EXPECT_TRUE(catalog.findFirmware(*brundIdentity(DetectorType::BRUND_MODEL_1, 2)).empty());
    }
    // The regular file above the folder is unchanged.
    EXPECT_EQ(readWholeFile(temp.filePath(QStringLiteral("plain"))), QByteArray("a file"));
}

// --- A second instance reads the catalog and never writes it ---

TEST_F(FilesystemFirmwareCatalogTest, SecondInstanceReadsButNeverWrites)
{
    // The first instance holds the lock and writes; a second one in the same process sees the
    // lock.
    auto first = openCatalog();
    ASSERT_FALSE(first->isReadOnly());
    ASSERT_TRUE(first->addOrUpdateFirmware(toskarFile(source(QStringLiteral("a"), "firmware-a"))));

    {
        LogCapture messages;
        auto second = openCatalog();
        EXPECT_TRUE(second->isReadOnly());
        EXPECT_TRUE(messages.contains(QtWarningMsg, QStringLiteral("read-only")));
        EXPECT_EQ(second->findFirmware(*brundIdentity(DetectorType::BRUND_MODEL_1, 2)).size(), 1u);
        EXPECT_FALSE(second->addOrUpdateFirmware(toskarFile(source(QStringLiteral("b"), "firmware-b"), 1)));
        EXPECT_FALSE(second->saveManifest());
    }
    // The refused add left no copy of B in the catalog.
    EXPECT_FALSE(QFileInfo::exists(inCatalog(kMd5B)));
    EXPECT_EQ(readWholeFile(manifestPath()), kManifestWithA);

    // While the second instance was open, the first kept writing normally.
    ASSERT_TRUE(first->addOrUpdateFirmware(toskarFile(source(QStringLiteral("c"), "firmware-c"), 2)));
    first.reset();
    // Destroying the first instance frees the lock, so a new one is writable.
    EXPECT_FALSE(openCatalog()->isReadOnly()) << "the lock goes with the catalog";
}

TEST_F(FilesystemFirmwareCatalogTest, SecondInstanceLeavesAnUnreadableManifestWhereItIs)
{
    // The first instance is opened before the garbage is written, so it reads the catalog while
    // the file is still valid.
    auto first = openCatalog();
    writeWholeFile(manifestPath(), "garbage");
    auto second = openCatalog();
    EXPECT_TRUE(second->isReadOnly());
    // Only a writing instance moves an unreadable manifest aside. The read-only one leaves it
    // under its own name.
    EXPECT_FALSE(QFileInfo::exists(badManifestPath()));
    EXPECT_EQ(readWholeFile(manifestPath()), QByteArray("garbage"));
}

} // namespace
} // namespace fwup
