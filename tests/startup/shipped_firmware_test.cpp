/*
 * Checks that shipped firmware reaches the catalogue from the bundled resource folder, the
 * application's firmware folder and the numbered raw-data resources, in that order. The fixture
 * clears the global parser registry and adds two recording parsers that append to one shared list,
 * so each file a scan offers shows up as one line per parser. The recording catalogue reads each
 * entry's file when it is added, which proves the file still exists at that moment. Resources are
 * copied to temporary files made by a factory; the fixture's counting factories tally them, and
 * the resource scan stops at the first number that is missing or fails.
 */
#include "startup/shipped_firmware.h"

#include "core/global_registry.h"
#include "firmware/firmware_catalog.h"
#include "support/log_capture.h"
#include "update/firmware_file_parser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fwup {
namespace {

// Reads the whole file as Latin-1. A path that cannot be opened, such as a temporary file already
// removed, yields "<unreadable>", so a comparison fails visibly instead of matching empty content.
QString contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QStringLiteral("<unreadable>");
}

// Carries only its path, with no versions and product NONE, because the recording catalogue reads
// nothing else.
class Entry : public IFirmwareCatalogFile
{
public:
    explicit Entry(const QString &path) : path_(path) {}
    QString filePath() const override { return path_; }
    ComponentVersions componentVersions() const override { return {}; }
    DetectorType productType() const override { return NONE; }

private:
    QString path_;
};

// Notes "<name>:<file content>" for every file offered and returns one entry for it.
class RecordingParser : public FirmwareFileParser
{
public:
    RecordingParser(const QString &name, QStringList &seen) : name_(name), seen_(seen) {}

    // Appends "name:content" to the shared list and returns one entry. With both parsers
    // registered, one file gives "first:x" then "second:x", and the catalogue receives two adds
    // for it.
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> parse(const QString &filePath) const override
    {
        seen_ << name_ + QLatin1Char(':') + contentOf(filePath);
        paths << filePath;
        std::vector<std::unique_ptr<IFirmwareCatalogFile>> entries;
        entries.push_back(std::make_unique<Entry>(filePath));
        return entries;
    }

    // Mutable because parse is const; it keeps the paths the parser was handed so a test can check
    // them after the scan.
    mutable QStringList paths;

private:
    QString name_;
    // Refers to the fixture's list, so both parsers write into one sequence that outlives them.
    QStringList &seen_;
};

// Notes the content of every file added, while it still exists.
class RecordingCatalog : public FirmwareCatalog
{
public:
    // Reads the content at add time; if the temporary file were already gone, "<unreadable>" would
    // be recorded.
    bool addOrUpdateFirmware(const IFirmwareCatalogFile &entry) override
    {
        added << contentOf(entry.filePath());
        return true;
    }
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(const ISystemIdentity &) const override
    {
        return {};
    }

    QStringList added;
};

// Takes only as many bytes as a nearly full disk would.
class ShortWriteFile : public QTemporaryFile
{
protected:
    // Reports at most 4 bytes written per call, so writing longer content comes back short.
    qint64 writeData(const char *data, qint64 length) override
    {
        return QTemporaryFile::writeData(data, qMin<qint64>(length, 4));
    }
};

// The debug lines logged while run runs.
template <typename Run>
QStringList debugMessagesOf(Run run)
{
    // Constructed before run so that every message logged during run is captured.
    const quu::test::LogCapture log;
    run();
    return log.lines(QtDebugMsg);
}

// Two recording parsers in the parser registry, for this test only. The test
// build holds ":/firmware/bundled-a" ("bundled-resource"), the raw-data
// resources ":/test-rcdata/666" and "667" ("package-666", "package-667"), and
// under ":/test-rcdata-unloadable" a 666 that cannot be loaded beside a good 667.
class ShippedFirmwareTest : public ::testing::Test
{
protected:
    GlobalRegistrySnapshot<FirmwareFileParser> parsers;
    QStringList seen;
    QSharedPointer<RecordingParser> first;
    QSharedPointer<RecordingParser> second;
    RecordingCatalog catalog;
    QTemporaryDir applicationFolder;
    // Incremented by each factory from counting; the case loop resets it before each case.
    int temporaryFilesMade = 0;

    void SetUp() override
    {
        ASSERT_TRUE(applicationFolder.isValid());
        // Only the two recording parsers remain, first added before second, which fixes their
        // order in seen.
        globalRegistry<FirmwareFileParser>().clear();
        first = addToGlobalRegistry<FirmwareFileParser, RecordingParser>(QStringLiteral("first"), seen);
        second = addToGlobalRegistry<FirmwareFileParser, RecordingParser>(QStringLiteral("second"), seen);
    }

    void addApplicationFile(const QString &relativePath, const QByteArray &content)
    {
        // Files go under the "firmware" subfolder of the application folder; mkpath creates any
        // subfolders in relativePath.
        const QString path = applicationFolder.path() + QStringLiteral("/firmware/") + relativePath;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file closes when it leaves scope, so its content is on disk before a scan reads it.
        file.write(content);
    }

    // Counts each temporary file made. The template is set only when one is given, so the default
    // keeps Qt's own temporary location.
    template <typename File>
    TemporaryFileFactory counting(const QString &fileTemplate = QString())
    {
        return [this, fileTemplate]() -> std::unique_ptr<QTemporaryFile> {
            ++temporaryFilesMade;
            auto file = std::make_unique<File>();
            if (!fileTemplate.isEmpty())
                file->setFileTemplate(fileTemplate);
            return file;
        };
    }
};

TEST_F(ShippedFirmwareTest, EveryParserSeesEveryFileInSourceOrder)
{
    addApplicationFile(QStringLiteral("nested/app-file"), "app-folder");

    loadShippedFirmware(catalog, applicationFolder.path(), RawDataResources(QStringLiteral(":/test-rcdata")));

    // Expected source order: bundled resource, application folder, then resources 666 and 667.
    const QStringList files{QStringLiteral("bundled-resource"), QStringLiteral("app-folder"),
                            QStringLiteral("package-666"), QStringLiteral("package-667")};
    QStringList expectedSeen;
    QStringList expectedAdded;
    for (const QString &file : files) {
        expectedSeen << QStringLiteral("first:") + file << QStringLiteral("second:") + file;
        // Twice, because each of the two parsers returns one entry for the file.
        expectedAdded << file << file;
    }
    EXPECT_EQ(seen, expectedSeen);
    EXPECT_EQ(catalog.added, expectedAdded);
}

TEST_F(ShippedFirmwareTest, EmbeddedPackagesGoThroughTemporaryFilesThatAreRemoved)
{
    const QStringList debugMessages = debugMessagesOf([&] {
        scanRawDataResources(catalog, RawDataResources(QStringLiteral(":/test-rcdata")), counting<QTemporaryFile>());
    });
    const QString parsed = QStringLiteral("Successfully read and wrote firmware resource to temp file. Attempting parse.");
    // One debug line per resource parsed: two for 666 and 667.
    EXPECT_EQ(debugMessages, QStringList({parsed, parsed}));

    EXPECT_EQ(temporaryFilesMade, 2); // 666 and 667; 668 does not exist
    ASSERT_EQ(first->paths.size(), 2);
    for (const QString &path : first->paths) {
        // The parser receives a real file on disk, not the resource path.
        EXPECT_FALSE(path.startsWith(QLatin1Char(':'))) << "parsers get a real file: " << path.toStdString();
        // The temporary file is removed once parsing is done.
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    }
}

TEST_F(ShippedFirmwareTest, ResourceScanEndsAtTheFirstMissingOrFailingNumber)
{
    struct Case
    {
        const char *name;
        QString prefix;
        TemporaryFileFactory makeFile;
        int expectedFilesMade;
        // How the last message of the scan begins; none when the scan ends silently.
        QString lastMessage;
    };
    // Each case fails at 666, before any file reaches a parser. Absent and unloadable resources
    // fail before a temporary file is made, so the count is 0; a bad file template or a short
    // write fails after one is made, so it is 1.
    const Case cases[] = {
        {"resource 666 absent", QStringLiteral(":/no-such-rcdata"), counting<QTemporaryFile>(), 0, QString()},
        {"resource 666 cannot be loaded", QStringLiteral(":/test-rcdata-unloadable"), counting<QTemporaryFile>(), 0,
         QStringLiteral("Failed to load resource")},
        {"no temporary file for 666", QStringLiteral(":/test-rcdata"),
         counting<QTemporaryFile>(QStringLiteral("/nonexistent-quu-folder/fw-XXXXXX")), 1,
         QStringLiteral("Failed to open temp file for writing resource firmware to")},
        {"short write of 666", QStringLiteral(":/test-rcdata"), counting<ShortWriteFile>(), 1,
         QStringLiteral("Failed to write firmware resource to disk")},
    };
    for (const Case &c : cases) {
        // The fixture is shared by all cases, so the counter and seen are reset for each one.
        temporaryFilesMade = 0;
        seen.clear();
        const QStringList debugMessages =
            debugMessagesOf([&] { scanRawDataResources(catalog, RawDataResources(c.prefix), c.makeFile); });
        EXPECT_TRUE(seen.isEmpty()) << c.name << ": " << seen.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(temporaryFilesMade, c.expectedFilesMade) << c.name;
        if (c.lastMessage.isEmpty()) {
            EXPECT_TRUE(debugMessages.isEmpty()) << c.name;
        } else {
            ASSERT_FALSE(debugMessages.isEmpty()) << c.name;
            EXPECT_TRUE(debugMessages.last().startsWith(c.lastMessage))
                << c.name << ": " << debugMessages.last().toStdString();
        }
    }
    // No case added anything, so the catalogue stays empty across all four.
    EXPECT_TRUE(catalog.added.isEmpty());
}

TEST_F(ShippedFirmwareTest, FolderScanTakesSubfoldersAndToleratesAMissingFolder)
{
    // The folder does not exist yet; the scan offers nothing and does not fail.
    scanBundledFirmware(applicationFolder.path() + QStringLiteral("/firmware"), catalog);
    EXPECT_TRUE(seen.isEmpty());

    addApplicationFile(QStringLiteral("top"), "top");
    addApplicationFile(QStringLiteral("a/b/deep"), "deep");
    scanBundledFirmware(applicationFolder.path() + QStringLiteral("/firmware"), catalog);
    // Sorted because the test does not fix the order in which the folder walk visits files.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("first:deep"), QStringLiteral("first:top"),
                                 QStringLiteral("second:deep"), QStringLiteral("second:top")}));
}

} // namespace
} // namespace fwup
