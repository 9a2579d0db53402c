// A catalog killed in the middle of its work never leaves a manifest that
// does not parse, nor one that lacks an entry whose add had returned true.

#include "core/global_registry.h"
#include "firmware/brund_catalog_manager.h"
#include "firmware/catalog_test_support.h"
#include "firmware/filesystem_firmware_catalog.h"
#include "support/log_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace fwup {
namespace {

using quu::test::brundIdentity;
using quu::test::readWholeFile;
using quu::test::toskarFile;

// The child test reads its catalog folder from this variable and skips when it is empty, so a
// normal run of the test binary never runs the child body.
constexpr const char *kChildFolderVariable = "QUU_CATALOG_KILL_CHILD_FOLDER";
// The first entry number a child adds. The parent sets it to round * kEntriesPerChild, so round 0
// adds from 0 and round 2 from 200000, and entry numbers never repeat within one folder across
// rounds.
constexpr const char *kChildFirstEntryVariable = "QUU_CATALOG_KILL_CHILD_FIRST_ENTRY";
// Far more adds than the at most 40 reports the parent waits for, so a child should always still
// be adding when it is killed.
constexpr std::uint32_t kEntriesPerChild = 100000;
// Each folder gets this many children in turn, so every child after the first opens a catalog that
// a killed child left behind.
constexpr int kRounds = 6;
// With 6 rounds of 4 folders, one test run makes 24 kills.
constexpr int kCatalogsAtOnce = 4;
// Wait limit for child output and for its exit. A wait that times out stops the read loop, and the
// later checks then fail.
constexpr int kChildOutputTimeoutMs = 60000;

// The catalog is a subfolder of the temporary folder, so the child's "source" file sits beside it
// and outside the catalog.
QString catalogFolder(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("catalog"));
}

// The child's side: adds entry after entry to the catalog and reports each add
// that returned true on standard output, until the parent kills it.
TEST(CatalogKillChild, AddsEntriesUntilKilled)
{
    const QString folder = qEnvironmentVariable(kChildFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child process of CatalogKillTest";
    // Captures the child's log messages for the length of its run.
    quu::test::LogCapture quiet;
    // The registry is emptied and given only BrundCatalogManager, so every add in the child goes
    // through that manager alone.
    GlobalRegistrySnapshot<ICatalogManager> registrySnapshot;
    globalRegistry<ICatalogManager>().clear();
    addToGlobalRegistry<ICatalogManager, BrundCatalogManager>();

    FilesystemFirmwareCatalog catalog{QDir(catalogFolder(folder))};
    // A catalog that opens read-only means an earlier instance's lock still counts. The child
    // reports that on its own line and stops, and the parent turns it into a failure.
    if (catalog.isReadOnly()) {
        std::printf("read-only\n");
        std::fflush(stdout);
        return;
    }
    const std::uint32_t first = qEnvironmentVariableIntValue(kChildFirstEntryVariable);
    const QString sourcePath = QDir(folder).filePath(QStringLiteral("source"));
    // Each pass overwrites the same source with content unique to the entry, so every add stores a
    // new copy. The entry number is also the app block index, so no two entries share values in
    // the manifest.
    for (std::uint32_t entry = first; entry < first + kEntriesPerChild; ++entry) {
        quu::test::writeWholeFile(sourcePath, "entry " + QByteArray::number(entry));
        // Only adds that returned true are printed, and each line is flushed at once. A line the
        // parent reads therefore means the add finished before the kill. An add cut short prints
        // nothing and is not checked.
        if (catalog.addOrUpdateFirmware(toskarFile(sourcePath, entry))) {
            std::printf("added %u\n", entry);
            std::fflush(stdout);
        }
    }
}

// Entries (by app-core block index) that the manifest on disk holds; fails the
// test when the manifest does not parse.
std::set<std::uint32_t> entriesOnDisk(const QString &folder)
{
    // Reads the manifest file directly rather than through a catalog, so the check sees exactly
    // the bytes a killed child left, with no loading or pruning.
    std::set<std::uint32_t> entries;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        readWholeFile(QDir(catalogFolder(folder)).filePath(QStringLiteral("firmware_file_catalog.json"))), &error);
    // EXPECT rather than ASSERT, because the function returns a value. A document that fails to
    // parse yields an empty set, and every reported entry then fails on its own.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    // Entries sit under the "brundModel1" key. A missing key gives an empty array and an empty
    // set.
    for (const QJsonValue &entry : document.object().value(QLatin1String("brundModel1")).toArray())
        entries.insert(static_cast<std::uint32_t>(entry[QLatin1String("cpuAppBlockIndex")].toInteger()));
    return entries;
}

// Takes the complete "added N" lines out of pending.
void takeReportedEntries(QByteArray &pending, std::set<std::uint32_t> &reported, int &reportCount,
                         bool &childWasReadOnly)
{
    // Only complete lines are consumed. A line split across two reads stays in pending until its
    // newline arrives. For example, "added 7\nadd" inserts 7 and keeps "add".
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        const QByteArray line = pending.left(end).trimmed();
        pending.remove(0, end + 1);
        if (line.startsWith("added ")) {
            // mid(6) skips the six characters of "added ".
            reported.insert(line.mid(6).toUInt());
            ++reportCount;
        } else if (line == "read-only") {
            childWasReadOnly = true;
        }
    }
}

// One catalog folder and the child process currently working on it.
struct KilledCatalog
{
    // Lives for the whole test, so each round's child works on the catalog the previous killed
    // child left.
    QTemporaryDir folder;
    // One QProcess per folder, started again in every round.
    QProcess child;
    // Output bytes not yet ending in a newline.
    QByteArray pending;
    // Gathers entries over all rounds, so each check also covers what earlier, already killed
    // children added.
    std::set<std::uint32_t> reported;
    // Reset at each round start and compared with killAfter.
    int reportCount = 0;
    // Number of reports to wait for before the kill, drawn from 1 to 40 in each round.
    int killAfter = 0;
    bool childWasReadOnly = false;

    // Appends whatever the child has written so far and takes the complete lines out of it.
    void takeOutput()
    {
        pending += child.readAllStandardOutput();
        takeReportedEntries(pending, reported, reportCount, childWasReadOnly);
    }
};

TEST(CatalogKillTest, ManifestHoldsEveryReportedEntryAfterKillsAtRandomMoments)
{
    // The seed shows in every failure message through SCOPED_TRACE, so the kill points of a
    // failing run can be told apart.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "random seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> reportsBeforeKill(1, 40);
    // Extra delay of 0 to 2000 microseconds after the last awaited report, so the kill lands at
    // varying points of the adds that follow.
    std::uniform_int_distribution<int> extraMicroseconds(0, 2000);

    // Several catalogs at once, so that many kills fit in a short test.
    std::vector<std::unique_ptr<KilledCatalog>> catalogs;
    // Each element holds a QProcess, which cannot be copied or moved, so the catalogs are kept
    // behind unique_ptr.
    for (int i = 0; i < kCatalogsAtOnce; ++i)
        catalogs.push_back(std::make_unique<KilledCatalog>());

    // All children of a round are started before any is killed, so the four folders are worked on
    // concurrently.
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        for (auto &catalog : catalogs) {
            ASSERT_TRUE(catalog->folder.isValid());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QLatin1String(kChildFolderVariable), catalog->folder.path());
            environment.insert(QLatin1String(kChildFirstEntryVariable), QString::number(round * kEntriesPerChild));
            catalog->child.setProcessEnvironment(environment);
            // The child's standard error is discarded; only standard output carries reports.
            catalog->child.setStandardErrorFile(QProcess::nullDevice());
            // Runs this same binary again with a filter that selects only the child test, which
            // the environment variables switch on.
            catalog->child.start(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--gtest_filter=CatalogKillChild.AddsEntriesUntilKilled")});
            ASSERT_TRUE(catalog->child.waitForStarted());
            catalog->reportCount = 0;
            catalog->killAfter = reportsBeforeKill(random);
        }
        for (auto &catalog : catalogs) {
            // Reads until enough adds were reported, the child said it was read-only, or no output
            // came within the timeout.
            while (catalog->reportCount < catalog->killAfter && !catalog->childWasReadOnly
                   && catalog->child.waitForReadyRead(kChildOutputTimeoutMs))
                catalog->takeOutput();
            // Somewhere inside one of the next adds: the copy, the save or the rename.
            std::this_thread::sleep_for(std::chrono::microseconds(extraMicroseconds(random)));
            // QProcess::kill ends the child at once. No destructor in the child runs, so its lock
            // and any half-done copy, save or rename are left as they are.
            catalog->child.kill();
            ASSERT_TRUE(catalog->child.waitForFinished(kChildOutputTimeoutMs));
            // Picks up lines written between the last read and the kill. Those adds had also
            // returned true, so they are checked too.
            catalog->takeOutput();

            ASSERT_FALSE(catalog->childWasReadOnly) << "the lock of a killed instance must not block the next one";
            // Fewer reports than killAfter means the read loop gave up early: the child exited or
            // went silent.
            ASSERT_GE(catalog->reportCount, catalog->killAfter) << "the child ended before it was killed";
            const std::set<std::uint32_t> onDisk = entriesOnDisk(catalog->folder.path());
            for (const std::uint32_t entry : catalog->reported)
                EXPECT_EQ(onDisk.count(entry), 1u) << "entry " << entry << " was reported added but is gone";
        }
    }

    // After all rounds, each folder is opened in this process with only BrundCatalogManager
    // registered.
    GlobalRegistrySnapshot<ICatalogManager> registrySnapshot;
    globalRegistry<ICatalogManager>().clear();
    addToGlobalRegistry<ICatalogManager, BrundCatalogManager>();
    for (auto &killed : catalogs) {
        const QDir folder(catalogFolder(killed->folder.path()));
        FilesystemFirmwareCatalog catalog{folder};
        // Not read-only shows that no lock left by a killed child blocks a new instance.
        EXPECT_FALSE(catalog.isReadOnly());
        // No ".bad" file shows that every manifest a killed child left parsed when the next
        // instance opened it.
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("firmware_file_catalog.json.bad"))));
        std::set<std::uint32_t> found;
        // Model 1 with hardware revision 2 matches toskarFile's defaults, so every reported entry
        // should be found. Each found file must also exist on disk.
        for (const auto &file : catalog.findFirmware(*brundIdentity(DetectorType::BRUND_MODEL_1, 2))) {
            EXPECT_TRUE(QFileInfo::exists(file->filePath()));
            // The cast relies on every entry having been added through toskarFile.
            found.insert(static_cast<const ToskarFirmwareCatalogFile &>(*file).cpuAppBlockIndex());
        }
        for (const std::uint32_t entry : killed->reported)
            EXPECT_EQ(found.count(entry), 1u) << entry;
    }
}

} // namespace
} // namespace fwup
