// Candidates, selection, download, extraction, installation and final statuses
// of the firmware-update state machine.

#include "app/state_machine_fixture.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace quu::test {
namespace {

using Machine = fwup::FirmwareUpdateStateMachine;
using fwup::UpdaterStatus;
using fwup::Version;
using fwup::VersionCheckResult;

// Firmware of the remote offer used below: detector 4.0.0, third component 0.3.0, pod 0.0.9.
const fwup::ComponentVersions kRemoteVersions{{0, Version(0, 0, 9)}, {1, Version(4, 0, 0)}, {2, Version(0, 3, 0)}};
constexpr int kRemoteSize = 123456;

using OfferTest = StateMachineTest;

// Without a registered remote locator, identification goes straight from SEARCHING_FOR_DETECTOR to
// AWAIT_FIRMWARE_SELECTION. The state log never shows SEARCHING_FOR_UPDATES here.
TEST_F(OfferTest, WithoutARemoteLocatorTheCatalogDecidesBetweenAwaitingAndNoUpdates)
{
    identifyOneSystem({appVersions(2, 0, 0)});
    EXPECT_EQ(signalLog.changes(),
              std::vector<Machine::State>({Machine::SEARCHING_FOR_DETECTOR, Machine::AWAIT_FIRMWARE_SELECTION}));

    // An empty list is plugged and ticked first, so that plugging the same location again counts
    // as a changed list and triggers a new identification. Clearing catalog.listed before that
    // makes the second identification find no candidates.
    plug({});
    machine.tick();
    catalog.listed.clear();
    signalLog.clear();
    plug({QString::fromLatin1(kFirstLocation)});
    machine.tick();
    // Only the final change is recorded because the log was cleared after the unplugging tick,
    // which had already moved the machine back to SEARCHING_FOR_DETECTOR.
    EXPECT_EQ(signalLog.changes(), std::vector<Machine::State>({Machine::NO_UPDATES_AVAILABLE}));
}

// Candidates keep the catalog's order; latestAvailableFirmware picks the greatest version, not the
// last entry. Here that is 3.0.0, which sits in the middle.
TEST_F(OfferTest, AvailableFirmwareFollowsTheCatalogOrderAndLatestIsTheGreatest)
{
    identifyOneSystem({appVersions(2, 1, 0), appVersions(3, 0, 0), appVersions(2, 9, 9)});
    const auto offer = machine.availableFirmware();
    ASSERT_EQ(offer.size(), 3);
    EXPECT_EQ(offer[0].versions, appVersions(2, 1, 0));
    EXPECT_EQ(offer[1].versions, appVersions(3, 0, 0));
    EXPECT_EQ(offer[2].versions, appVersions(2, 9, 9));
    // Candidates that come from the local catalog carry no download: needsDownload is false and
    // downloadSize is -1.
    for (const auto &firmware : offer) {
        EXPECT_FALSE(firmware.needsDownload);
        EXPECT_EQ(firmware.downloadSize, -1);
    }
    EXPECT_EQ(machine.latestAvailableFirmware().versions, appVersions(3, 0, 0));
}

// With an empty catalog, latestAvailableFirmware returns a default AvailableFirmware. That means
// empty versions, no download and size -1, the same defaults checked in the metatype test.
TEST_F(OfferTest, LatestOfNothingIsTheDefaultValue)
{
    identifyOneSystem({});
    const auto latest = machine.latestAvailableFirmware();
    EXPECT_TRUE(latest.versions.isEmpty());
    EXPECT_FALSE(latest.needsDownload);
    EXPECT_EQ(latest.downloadSize, -1);
}

TEST_F(OfferTest, VersionCheckersDecideSupportAndMissingIdentityCountsAsSupported)
{
    // The checker is registered before anything is identified, so the first query below runs with
    // a checker present but no detector type to pass to it.
    auto checker =
        fwup::addToGlobalRegistry<fwup::FirmwareVersionChecker, FakeFirmwareVersionChecker>(VersionCheckResult::SUPPORTED);

    // Nothing identified yet: no type to judge against, and no crash.
    EXPECT_TRUE(machine.isFirmwareVersionSupported(appVersions(9, 0, 0)));
    // With no identity, isFirmwareVersionSupported answers true without consulting the checker at
    // all.
    EXPECT_TRUE(checker->askedTypes.empty());

    identifyOneSystem({appVersions(2, 0, 0)}, fwup::BRUND_MODEL_1);
    // Both SUPPORTED and NOT_APPLICABLE count as supported; only NEWER_THAN_SUPPORTED makes the
    // firmware unsupported.
    const struct
    {
        VersionCheckResult answer;
        bool supported;
    } rows[] = {{VersionCheckResult::SUPPORTED, true},
                {VersionCheckResult::NOT_APPLICABLE, true},
                {VersionCheckResult::NEWER_THAN_SUPPORTED, false}};
    for (const auto &row : rows) {
        checker->result = row.answer;
        EXPECT_EQ(machine.isFirmwareVersionSupported(appVersions(2, 0, 0)), row.supported);
    }
    // The checker receives the detector type given at identification, BRUND_MODEL_1.
    EXPECT_EQ(checker->askedTypes.back(), fwup::BRUND_MODEL_1);

    // With no DetectorVersionChecker registered, the detector counts as supported.
    ASSERT_NE(machine.identity(), nullptr);
    EXPECT_TRUE(machine.isDetectorVersionSupported(*machine.identity()));
    fwup::addToGlobalRegistry<fwup::DetectorVersionChecker, FakeDetectorVersionChecker>(VersionCheckResult::SUPPORTED);
    EXPECT_TRUE(machine.isDetectorVersionSupported(*machine.identity()));
    // A second checker answering NEWER_THAN_SUPPORTED turns the result false even though the first
    // one still answers SUPPORTED.
    fwup::addToGlobalRegistry<fwup::DetectorVersionChecker, FakeDetectorVersionChecker>(
        VersionCheckResult::NEWER_THAN_SUPPORTED);
    EXPECT_FALSE(machine.isDetectorVersionSupported(*machine.identity()));
}

using SelectionTest = StateMachineTest;

// Before start and again while installing, both selection calls return false. Neither call emits a
// signal or changes the state.
TEST_F(SelectionTest, SelectionIsRejectedOutsideAwaitingSelection)
{
    Machine::AvailableFirmware wanted;
    wanted.versions = appVersions(2, 0, 0);
    EXPECT_FALSE(machine.selectFirmware(wanted));
    EXPECT_FALSE(machine.selectLatestFirmware());

    installLatest();
    signalLog.clear();
    // LogCapture records only lines logged while it is alive. Each line is prefixed with the
    // single letter shown in the expected strings.
    LogCapture log;
    EXPECT_FALSE(machine.selectFirmware(wanted));
    EXPECT_FALSE(machine.selectLatestFirmware());
    EXPECT_TRUE(signalLog.events.isEmpty());
    EXPECT_EQ(machine.state(), Machine::INSTALLING_FIRMWARE);
    // The state is named as it is, not as quoted text.
    EXPECT_EQ(log.taggedLines(),
              QStringList({QStringLiteral("D Rejecting selection of firmware when not in INSTALLING_FIRMWARE"),
                           QStringLiteral("D Rejecting selection of latest firmware when in INSTALLING_FIRMWARE")}));
}

// Covers both ways a selection can be refused: the wrong state, and a version that is not among
// the candidates.
TEST_F(SelectionTest, SelectionsWithoutAMatchingCandidateAreLoggedAndRejected)
{
    registerInstallers();
    identifyOneSystem({});
    ASSERT_EQ(machine.state(), Machine::NO_UPDATES_AVAILABLE);
    {
        LogCapture log;
        // In NO_UPDATES_AVAILABLE, selectLatestFirmware is refused, and the refusal is logged with
        // the state's name.
        EXPECT_FALSE(machine.selectLatestFirmware());
        EXPECT_EQ(log.taggedLines(),
                  QStringList({QStringLiteral("D Rejecting selection of latest firmware when in NO_UPDATES_AVAILABLE")}));
    }

    // The catalog gains an entry, then the location is unplugged and replugged so the next tick
    // re-identifies the system. That identification finds the entry and reaches
    // AWAIT_FIRMWARE_SELECTION.
    catalog.listed = {{QStringLiteral("/catalog/0"), appVersions(2, 0, 0)}};
    plug({});
    machine.tick();
    plug({QString::fromLatin1(kFirstLocation)});
    machine.tick();
    ASSERT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    Machine::AvailableFirmware unknown;
    // Version 2.0.1 is close to the listed 2.0.0 but not equal, so it matches no candidate.
    unknown.versions = appVersions(2, 0, 1);
    {
        LogCapture log;
        EXPECT_FALSE(machine.selectFirmware(unknown));
        EXPECT_EQ(log.taggedLines(),
                  QStringList({QStringLiteral("I Rejecting selecting FW version as we don't know about it")}));
    }
    {
        LogCapture log;
        EXPECT_TRUE(machine.selectLatestFirmware());
        EXPECT_EQ(log.taggedLines(), QStringList({QStringLiteral("D Fulfilling request to select latest version")}));
    }
}

// A selection is matched on versions alone. Here needsDownload and downloadSize are set on the
// argument but are ignored.
TEST_F(SelectionTest, UnknownVersionsAreRejectedAndKnownVersionsMatchWhateverTheOtherFieldsSay)
{
    registerInstallers();
    identifyOneSystem({appVersions(2, 0, 0), appVersions(2, 1, 0)});
    signalLog.clear();

    Machine::AvailableFirmware unknown;
    unknown.versions = appVersions(2, 0, 1);
    EXPECT_FALSE(machine.selectFirmware(unknown));
    EXPECT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_TRUE(signalLog.events.isEmpty());

    Machine::AvailableFirmware older;
    older.versions = appVersions(2, 0, 0);
    older.needsDownload = true;
    older.downloadSize = 77;
    // The chosen local candidate needs no download, so selection jumps straight to
    // EXTRACTING_FIRMWARE. The tick then passes 2.0.0, not the greater 2.1.0, to the extractor.
    EXPECT_TRUE(machine.selectFirmware(older));
    EXPECT_EQ(machine.state(), Machine::EXTRACTING_FIRMWARE);
    machine.tick();
    ASSERT_EQ(extractor->seen.size(), 1u);
    EXPECT_EQ(extractor->seen[0].versions, appVersions(2, 0, 0));
}

// Two catalog entries share the greatest version. Both selection paths resolve to the earlier
// entry, "/catalog/first".
TEST_F(SelectionTest, AmongEqualVersionsTheEarlierCandidateIsInstalled)
{
    registerInstallers();
    catalog.listed = {{QStringLiteral("/catalog/first"), appVersions(2, 0, 0)},
                      {QStringLiteral("/catalog/second"), appVersions(2, 0, 0)},
                      {QStringLiteral("/catalog/older"), appVersions(1, 0, 0)}};
    identifyOneSystem({});
    ASSERT_TRUE(machine.selectLatestFirmware());
    machine.tick();

    // abort, start and tick rebuild the run with the same catalog. After abort the same system is
    // identified again, as AbortTest shows.
    machine.abort();
    machine.start();
    machine.tick();
    ASSERT_TRUE(machine.selectFirmware(machine.latestAvailableFirmware()));
    machine.tick();

    ASSERT_EQ(extractor->seen.size(), 2u);
    EXPECT_EQ(extractor->seen[0].path, QStringLiteral("/catalog/first"));
    EXPECT_EQ(extractor->seen[1].path, QStringLiteral("/catalog/first"));
}

using RemoteOfferTest = StateMachineTest;

// Remote locators are tried in registry order. One that declines to search is skipped, the first
// that searches is followed, and any later ones are never asked.
TEST_F(RemoteOfferTest, TheFirstLocatorThatSearchesIsFollowedAndItsNewFirmwareNeedsADownload)
{
    auto declining = fwup::addToGlobalRegistry<fwup::RemoteFirmwareLocator, FakeRemoteLocator>(false);
    auto searching = fwup::addToGlobalRegistry<fwup::RemoteFirmwareLocator, FakeRemoteLocator>(true);
    auto later = fwup::addToGlobalRegistry<fwup::RemoteFirmwareLocator, FakeRemoteLocator>(true);
    identifyOneSystem({appVersions(2, 0, 0)}, fwup::BRUND_MODEL_1);
    EXPECT_EQ(machine.state(), Machine::SEARCHING_FOR_UPDATES);
    EXPECT_EQ(declining->searchCalls, 1);
    EXPECT_EQ(later->searchCalls, 0);

    // The remote offer is made only once the search has started; searchFinished then moves the
    // machine on to await a selection.
    searching->offer = std::make_unique<FakeDownloader>(Version(4, 0, 0), Version(0, 3, 0), Version(0, 0, 9), kRemoteSize);
    emit searching->searchFinished();
    EXPECT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    const auto offer = machine.availableFirmware();
    // The remote candidate is appended after the local one. It needs a download of kRemoteSize
    // bytes.
    ASSERT_EQ(offer.size(), 2);
    EXPECT_FALSE(offer[0].needsDownload);
    EXPECT_EQ(offer[1].versions, kRemoteVersions);
    EXPECT_TRUE(offer[1].needsDownload);
    EXPECT_EQ(offer[1].downloadSize, kRemoteSize);

    // The locator is let go: a late second report changes nothing.
    signalLog.clear();
    emit searching->searchFinished();
    EXPECT_TRUE(signalLog.events.isEmpty());
    EXPECT_EQ(machine.availableFirmware().size(), 2);
}

// The remote offer shares detector version 4.0.0 with a local candidate. It is dropped even though
// its other components (9.9.9) differ from the local ones.
TEST_F(RemoteOfferTest, AnOfferWhoseDetectorVersionIsOnOfferLocallyIsDropped)
{
    auto remote = fwup::addToGlobalRegistry<fwup::RemoteFirmwareLocator, FakeRemoteLocator>(true);
    identifyOneSystem({kRemoteVersions});
    auto downloader = std::make_unique<FakeDownloader>(Version(4, 0, 0), Version(9, 9, 9), Version(9, 9, 9), 1);
    QPointer<fwup::FirmwareDownloader> watched(downloader.get());
    remote->offer = std::move(downloader);
    emit remote->searchFinished();

    EXPECT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_EQ(machine.availableFirmware().size(), 1);
    // The dropped downloader is destroyed, so the QPointer watching it becomes null.
    EXPECT_TRUE(watched.isNull());
}

// A search that finishes without an offer, on top of an empty catalog, ends in
// NO_UPDATES_AVAILABLE and logs an info line.
TEST_F(RemoteOfferTest, ASearchWithoutResultConcludesWithTheLocalOffer)
{
    auto remote = fwup::addToGlobalRegistry<fwup::RemoteFirmwareLocator, FakeRemoteLocator>(true);
    identifyOneSystem({});
    ASSERT_EQ(machine.state(), Machine::SEARCHING_FOR_UPDATES);
    LogCapture log;
    emit remote->searchFinished();
    EXPECT_EQ(machine.state(), Machine::NO_UPDATES_AVAILABLE);
    EXPECT_TRUE(log.taggedLines().contains(QStringLiteral("I Search for updates yielded no results")));
}

// One remote firmware selected and downloading; the temporary file is its target.
class DownloadTest : public StateMachineTest
{
protected:
    // A local 2.0.0 entry is listed alongside the remote 4.0.0 offer. The remote one is the
    // greatest, so selectLatestFirmware starts a download.
    void selectRemote()
    {
        remote = fwup::addToGlobalRegistry<fwup::RemoteFirmwareLocator, FakeRemoteLocator>(true);
        catalog.listed.push_back({QStringLiteral("/catalog/0"), appVersions(2, 0, 0)});
        downloader = offerRemoteFirmware(machine, *remote);
        ASSERT_TRUE(machine.selectLatestFirmware());
        ASSERT_EQ(machine.state(), Machine::DOWNLOADING_FIRMWARE);
    }

    // Identifies the system on target and lets remote offer one firmware for
    // download, newer than anything local; returns its downloader.
    FakeDownloader *offerRemoteFirmware(Machine &target, FakeRemoteLocator &remoteLocator)
    {
        // The system is placed at the first location before start, so the first tick identifies
        // it. The remote locator then starts its search.
        addSystem(QString::fromLatin1(kFirstLocation), QString::fromLatin1(kSerial));
        plug({QString::fromLatin1(kFirstLocation)});
        target.start();
        target.tick();
        auto offered = std::make_unique<FakeDownloader>(Version(4, 0, 0), Version(0, 3, 0), Version(0, 0, 9), kRemoteSize);
        // The raw pointer is taken before the unique_ptr is moved into the locator, because the
        // move leaves offered empty.
        FakeDownloader *offeredDownloader = offered.get();
        remoteLocator.offer = std::move(offered);
        emit remoteLocator.searchFinished();
        return offeredDownloader;
    }

    // Holds the registered remote locator so that tests can emit its signals.
    QSharedPointer<FakeRemoteLocator> remote;
    // A non-owning pointer; ownership of the downloader was handed to the locator's offer.
    FakeDownloader *downloader = nullptr;
};

TEST_F(DownloadTest, TheDownloadGoesToAnExistingTemporaryFileAndReportsProgress)
{
    QList<int> reported;
    // The handler checks downloadPercent during the signal, which proves the machine stores the
    // value before it emits downloadProgress.
    QObject::connect(&machine, &Machine::downloadProgress, &machine, [&](int percent) {
        EXPECT_EQ(machine.downloadPercent(), percent);
        reported.append(percent);
    });
    // Selection starts the download exactly once, and the output file already exists before any
    // progress is reported.
    selectRemote();
    EXPECT_EQ(downloader->starts, 1);
    EXPECT_FALSE(downloader->outputPath().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(downloader->outputPath()));

    emit downloader->downloadProgress(10);
    emit downloader->downloadProgress(55);
    EXPECT_EQ(reported, QList<int>({10, 55}));
    EXPECT_EQ(machine.downloadPercent(), 55);
}

TEST_F(DownloadTest, ASuccessfulDownloadIsParsedIntoTheCatalogAndItsEntryExtracted)
{
    registerInstallers();
    // The parser reports one firmware with the remote versions, which is exactly what the selected
    // placeholder expects.
    auto parser = fwup::addToGlobalRegistry<fwup::FirmwareFileParser, FakeParser>();
    parser->finds = {kRemoteVersions};
    selectRemote();
    const QString target = downloader->outputPath();
    emit downloader->finished(true);

    EXPECT_EQ(machine.state(), Machine::EXTRACTING_FIRMWARE);
    // The downloaded file at the output path is parsed, and its single firmware is offered to the
    // catalog.
    EXPECT_EQ(parser->parsed, QStringList({target}));
    ASSERT_EQ(catalog.offered.size(), 1u);
    machine.tick();
    // The catalog's entry, not the placeholder without a file, is extracted.
    ASSERT_EQ(extractor->seen.size(), 1u);
    EXPECT_EQ(extractor->seen[0].path, target);
    EXPECT_EQ(machine.state(), Machine::INSTALLING_FIRMWARE);
}

// The parser finds a version set other than kRemoteVersions. No catalog entry matches the
// placeholder, so the placeholder stays selected with an empty path.
TEST_F(DownloadTest, WhenTheCatalogListsOtherVersionsThePlaceholderStaysSelected)
{
    registerInstallers();
    // With the only extractor declining, the empty-path placeholder ends the run in FAILED with
    // "Invalid Firmware File".
    extractor->mode = FakeExtractor::Mode::Decline;
    auto parser = fwup::addToGlobalRegistry<fwup::FirmwareFileParser, FakeParser>();
    parser->finds = {appVersions(4, 0, 0)};
    selectRemote();
    emit downloader->finished(true);
    ASSERT_EQ(machine.state(), Machine::EXTRACTING_FIRMWARE);
    machine.tick();
    ASSERT_EQ(extractor->seen.size(), 1u);
    EXPECT_TRUE(extractor->seen[0].path.isEmpty());
    EXPECT_EQ(extractor->seen[0].versions, kRemoteVersions);
    EXPECT_EQ(signalLog.lastMessage(), QStringLiteral("Invalid Firmware File"));
}

// Each case fails at a different check, in this order: download result, parser present, anything
// parsed, catalog accepts, catalog lists the detector's firmware. A download failure wins even
// when a parser is registered.
TEST_F(DownloadTest, EachFailureOfADownloadEndsWithItsOwnReasonInItsOrder)
{
    struct Case
    {
        const char *reason;
        bool success;
        bool parser;
        std::vector<fwup::ComponentVersions> parsed;
        bool catalogRefuses;
        bool catalogLists;
    };
    const Case cases[] = {
        {"Download Failed", false, true, {kRemoteVersions}, false, true},
        {"No firmware file parser registered", true, false, {}, false, true},
        {"No firmwares found in the downloaded file", true, true, {}, false, true},
        {"Failed to add downloaded firmware to catalog", true, true, {kRemoteVersions, appVersions(5, 0, 0)}, true,
         true},
        {"Firmware downloaded for detector is not available in catalog", true, true, {kRemoteVersions}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        // Declared once per case, so each case builds its own registry; that is why registerSearch
        // is called again in every iteration.
        RegistryGuard isolated;
        FakeCatalog failingCatalog;
        failingCatalog.refuseAdding = c.catalogRefuses;
        // listAdded is switched on only after the selection below. Only the lookup made after the
        // download sees it.
        failingCatalog.listAdded = false;
        registerSearch();
        auto remoteLocator = fwup::addToGlobalRegistry<fwup::RemoteFirmwareLocator, FakeRemoteLocator>(true);
        auto parser = fwup::addToGlobalRegistry<fwup::FirmwareFileParser, FakeParser>();
        parser->finds = c.parsed;
        if (!c.parser)
            fwup::globalRegistry<fwup::FirmwareFileParser>().clear();
        // A fresh machine on failingCatalog keeps the fixture's machine and catalog out of these
        // failures.
        Machine fresh(&failingCatalog, clock);
        StateSignalLog freshLog(fresh);
        FakeDownloader *running = offerRemoteFirmware(fresh, *remoteLocator);
        ASSERT_TRUE(fresh.selectLatestFirmware());
        if (c.catalogLists)
            failingCatalog.listAdded = true;

        LogCapture log;
        freshLog.clear();
        emit running->finished(c.success);

        EXPECT_EQ(fresh.state(), Machine::FAILED);
        // 6 is DOWNLOADING_FIRMWARE, the state that failed, and 11 is FAILED, entered with the
        // case's reason.
        EXPECT_EQ(freshLog.events, QStringList({"error 6", QStringLiteral("entered 11 %1").arg(c.reason), "changed 11"}));
        // When the download itself fails, the reason is logged unquoted; every later failure logs
        // it in quotes.
        const QString quoted = c.success ? QStringLiteral("W \"%1\"").arg(c.reason)
                                         : QStringLiteral("W %1").arg(c.reason);
        EXPECT_TRUE(log.taggedLines().contains(quoted)) << log.taggedLines().join(QLatin1Char('\n')).toStdString();
        // Two firmwares were parsed but only one reached the catalog, so adding stops at the first
        // refusal.
        if (c.catalogRefuses) {
            EXPECT_EQ(failingCatalog.offered.size(), 1u);
        }
    }
}

// A second end report for a download that already failed logs two lines. It emits no state signal
// and leaves the machine in FAILED.
TEST_F(DownloadTest, ASecondEndReportOfTheSameDownloadIsALogicErrorThatChangesNothing)
{
    selectRemote();
    emit downloader->finished(false);
    ASSERT_EQ(machine.state(), Machine::FAILED);

    // The candidate still holds the downloader and its connections stay.
    signalLog.clear();
    LogCapture log;
    emit downloader->finished(false);
    EXPECT_EQ(log.taggedLines(),
              QStringList({QStringLiteral("C Logic error. Selected firmware doesn't have associated downloader, when it should"),
                           QStringLiteral("W Download Failed")}));
    EXPECT_TRUE(signalLog.events.isEmpty());
    EXPECT_EQ(machine.state(), Machine::FAILED);
}

TEST_F(DownloadTest, AnUncreatableTemporaryFileFailsTheSelection)
{
    // TMPDIR is saved so the scope guard can put it back, or unset it if it was not set before.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // A temporary folder that is a plain file: nothing can be created in it,
    // not even by a privileged user.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString notAFolder = QDir(scratch.path()).filePath(QStringLiteral("plain-file"));
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // TMPDIR now names a plain file, so creating a temporary file for the download fails.
    qputenv("TMPDIR", notAFolder.toLocal8Bit());
    auto restore = qScopeGuard([&] {
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    });
    auto remoteLocator = fwup::addToGlobalRegistry<fwup::RemoteFirmwareLocator, FakeRemoteLocator>(true);
    Machine fresh(&catalog, clock);
    StateSignalLog freshLog(fresh);
    FakeDownloader *unused = offerRemoteFirmware(fresh, *remoteLocator);

    // selectLatestFirmware still returns true, but the machine is already FAILED. The downloader
    // is never started.
    EXPECT_TRUE(fresh.selectLatestFirmware());
    EXPECT_EQ(fresh.state(), Machine::FAILED);
    EXPECT_EQ(freshLog.lastMessage(), QStringLiteral("Failed to create temporary file for download. Permissions?"));
    EXPECT_EQ(unused->starts, 0);
}

using ExtractionTest = StateMachineTest;

// Each case sets up extractors and updaters so that extraction fails at a different point. Both
// "no extractor" and "no updater" are reported as System Error, and an extractor that throws is
// reported as System Error without the exception escaping tick.
TEST_F(ExtractionTest, ExtractionFailuresNameTheirReason)
{
    struct Case
    {
        const char *reason;
        std::vector<FakeExtractor::Mode> extractors;
        bool updaters;
        bool updaterAccepts;
    };
    const Case cases[] = {
        {"System Error", {}, true, true},
        {"Invalid Firmware File", {FakeExtractor::Mode::Decline, FakeExtractor::Mode::Decline}, true, true},
        {"System Error", {FakeExtractor::Mode::Provide}, false, true},
        {"No capable updaters", {FakeExtractor::Mode::Provide}, true, false},
        {"System Error", {FakeExtractor::Mode::Throw}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        // Both registries are cleared per case. abort lets identifyOneSystem identify the same
        // system again after the previous case ended in FAILED.
        fwup::globalRegistry<fwup::FirmwareImageExtractor>().clear();
        fwup::globalRegistry<fwup::DetectorUpdater>().clear();
        for (const auto mode : c.extractors)
            fwup::addToGlobalRegistry<fwup::FirmwareImageExtractor, FakeExtractor>(mode);
        if (c.updaters)
            fwup::addToGlobalRegistry<fwup::DetectorUpdater, FakeUpdater>(c.updaterAccepts);
        machine.abort();
        identifyOneSystem({appVersions(2, 0, 0)});
        ASSERT_TRUE(machine.selectLatestFirmware());
        signalLog.clear();
        LogCapture log;
        EXPECT_NO_THROW(machine.tick());
        // 7 is EXTRACTING_FIRMWARE, the state that failed.
        EXPECT_EQ(signalLog.events, QStringList({"error 7", QStringLiteral("entered 11 %1").arg(c.reason), "changed 11"}));
        // When updaters exist but none accepts, a warning names the detector's location.
        if (!c.updaterAccepts) {
            EXPECT_TRUE(log.taggedLines().contains(
                QStringLiteral("W There were no updaters capable of updating detector at \"%1\"")
                    .arg(QString::fromLatin1(kFirstLocation))));
        }
    }
}

// The first extractor that declines is skipped, and the first that provides an image is used; the
// one after it is never consulted. Updaters are offered the job in order until one accepts, so the
// idle one is never asked.
TEST_F(ExtractionTest, TheFirstExtractorWithAnUpdateAndTheFirstAcceptingUpdaterTakeTheJob)
{
    fwup::addToGlobalRegistry<fwup::FirmwareImageExtractor, FakeExtractor>(FakeExtractor::Mode::Decline);
    auto providing = fwup::addToGlobalRegistry<fwup::FirmwareImageExtractor, FakeExtractor>(FakeExtractor::Mode::Provide);
    auto unused = fwup::addToGlobalRegistry<fwup::FirmwareImageExtractor, FakeExtractor>(FakeExtractor::Mode::Provide);
    auto declining = fwup::addToGlobalRegistry<fwup::DetectorUpdater, FakeUpdater>(false);
    auto accepting = fwup::addToGlobalRegistry<fwup::DetectorUpdater, FakeUpdater>(true);
    auto idle = fwup::addToGlobalRegistry<fwup::DetectorUpdater, FakeUpdater>(true);
    identifyOneSystem({appVersions(2, 0, 0)});
    ASSERT_TRUE(machine.selectLatestFirmware());
    machine.tick();

    EXPECT_EQ(machine.state(), Machine::INSTALLING_FIRMWARE);
    EXPECT_TRUE(unused->seen.empty());
    ASSERT_EQ(accepting->offers.size(), 1u);
    EXPECT_EQ(declining->offers.size(), 1u);
    EXPECT_TRUE(idle->offers.empty());
    // The accepted offer carries the image the providing extractor made, along with the detector's
    // serial and location.
    EXPECT_EQ(accepting->offers[0].update, providing->lastMade);
    EXPECT_EQ(accepting->offers[0].serial, QString::fromLatin1(kSerial));
    EXPECT_EQ(accepting->offers[0].location, QString::fromLatin1(kFirstLocation));
}

using FinalStatusTest = StateMachineTest;

// Cases: SUCCESS ends in SUCCEEDED, FAILED ends in FAILED with a reason, INCOMPLETE ends in
// continuation. For the two VESK types, SUCCESS returns to the detector search. An unlisted status
// value 7 ends like SUCCESS.
TEST_F(FinalStatusTest, EachStatusEndsTheRunAsItShould)
{
    struct Case
    {
        UpdaterStatus status;
        fwup::DetectorType type;
        Machine::State end;
        const char *reason;
        bool error;
        QStringList logged;
    };
    const QStringList nothing;
    const Case cases[] = {
        {UpdaterStatus::SUCCESS, fwup::BRUND_MODEL_2, Machine::SUCCEEDED, "", false, nothing},
        {UpdaterStatus::FAILED, fwup::BRUND_MODEL_2, Machine::FAILED, "Error while updating", true,
         {QStringLiteral("W The firmware installation process failed"),
          QStringLiteral("D Failed to enter state Failed because: \"Error while updating\"")}},
        {UpdaterStatus::INCOMPLETE, fwup::BRUND_MODEL_2, Machine::CONTINUING_INCOMPLETE_UPDATE, "", false, nothing},
        {UpdaterStatus::SUCCESS, fwup::VESK_CB_NO_APP, Machine::SEARCHING_FOR_DETECTOR, "", false, nothing},
        {UpdaterStatus::SUCCESS, fwup::VESK_UIM_NO_APP, Machine::SEARCHING_FOR_DETECTOR, "", false, nothing},
        {static_cast<UpdaterStatus>(7), fwup::BRUND_MODEL_2, Machine::SUCCEEDED, "", false, nothing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.status) << " type " << c.type);
        RegistryGuard isolated;
        registerSearch();
        Machine fresh(&catalog, clock);
        StateSignalLog freshLog(fresh);
        // installOn drives the fresh machine to INSTALLING_FIRMWARE for the given detector type.
        installOn(fresh, c.type);

        freshLog.clear();
        {
            LogCapture log;
            emit updater->finished(c.status);
            EXPECT_EQ(log.taggedLines(), c.logged);
        }
        // State values are compared as numbers. For example, SUCCEEDED becomes "9", so the
        // expected events for the first case are "ok 8", "entered 9", "changed 9".
        const QString end = QString::number(static_cast<unsigned int>(c.end));
        // "8" is INSTALLING_FIRMWARE, the state being left. trimmed drops the trailing space that
        // an empty reason leaves after "entered 9".
        EXPECT_EQ(freshLog.events,
                  QStringList({QStringLiteral("%1 8").arg(c.error ? QLatin1String("error") : QLatin1String("ok")),
                               QStringLiteral("entered %1 %2").arg(end, QString::fromLatin1(c.reason)).trimmed(),
                               "changed " + end}));
        // After returning to the search, the locations are unchanged, so the next tick does not
        // identify again and the count stays at the one identification from installOn.
        if (c.end == Machine::SEARCHING_FOR_DETECTOR) {
            // The last locations are kept: the same list identifies nothing.
            fresh.tick();
            EXPECT_EQ(identifier->calls, 1);
        }
        // identifier is shared by all cases, so its count is reset for the next case.
        identifier->calls = 0;
    }
}

// The handler reads installDeterminate and installPercent during the signal, which proves both are
// stored before installProgress is emitted.
TEST_F(FinalStatusTest, InstallProgressIsStoredBeforeItIsPassedOn)
{
    installLatest();
    QList<QPair<bool, int>> reported;
    QObject::connect(&machine, &Machine::installProgress, &machine, [&](bool determinate, int percent) {
        EXPECT_EQ(machine.installDeterminate(), determinate);
        EXPECT_EQ(machine.installPercent(), percent);
        reported.append({determinate, percent});
    });
    emit updater->updateProgress(false, 0);
    emit updater->updateProgress(true, 40);
    EXPECT_EQ(reported, (QList<QPair<bool, int>>{{false, 0}, {true, 40}}));
}

// The system returns at a new location, and the same updater accepts the continuation; it is
// offered the job a second time.
TEST_F(FinalStatusTest, AnUpdaterChosenAgainForTheContinuationIsHeardOnce)
{
    installLatest();
    emit updater->finished(UpdaterStatus::INCOMPLETE);
    addSystem(QString::fromLatin1(kSecondLocation), QString::fromLatin1(kSerial));
    plug({QString::fromLatin1(kSecondLocation)});
    machine.tick();
    ASSERT_EQ(machine.state(), Machine::INSTALLING_FIRMWARE);
    ASSERT_EQ(updater->offers.size(), 2u);

    int progressReports = 0;
    QObject::connect(&machine, &Machine::installProgress, &machine, [&](bool, int) { ++progressReports; });
    // A single progress report arrives, so accepting the same updater again did not duplicate its
    // connection.
    emit updater->updateProgress(true, 50);
    EXPECT_EQ(progressReports, 1);

    signalLog.clear();
    emit updater->finished(UpdaterStatus::SUCCESS);
    EXPECT_EQ(signalLog.events, QStringList({"ok 8", "entered 9", "changed 9"}));
}

TEST_F(FinalStatusTest, AnUpdaterReplacedInTheContinuationNoLongerDrivesTheMachine)
{
    installLatest();
    // The replacement is registered after the original. Once the original stops accepting, the
    // replacement takes the continuation.
    auto replacement = fwup::addToGlobalRegistry<fwup::DetectorUpdater, FakeUpdater>(true);
    emit updater->finished(UpdaterStatus::INCOMPLETE);
    updater->accepts = false;
    addSystem(QString::fromLatin1(kSecondLocation), QString::fromLatin1(kSerial));
    plug({QString::fromLatin1(kSecondLocation)});
    machine.tick();
    ASSERT_EQ(machine.state(), Machine::INSTALLING_FIRMWARE);
    ASSERT_EQ(replacement->offers.size(), 1u);

    signalLog.clear();
    // Progress and an end report from the replaced updater are ignored. No signal is emitted and
    // installPercent stays 0.
    emit updater->updateProgress(true, 99);
    emit updater->finished(UpdaterStatus::FAILED);
    EXPECT_TRUE(signalLog.events.isEmpty());
    EXPECT_EQ(machine.installPercent(), 0);

    emit replacement->finished(UpdaterStatus::SUCCESS);
    EXPECT_EQ(machine.state(), Machine::SUCCEEDED);
}

// After an INCOMPLETE run the detector is unplugged and the identity is cleared. A later SUCCESS
// from the still-connected updater ends in SUCCEEDED, even for the VESK_CB_NO_APP type, which
// otherwise returns to the search.
TEST_F(FinalStatusTest, SuccessAfterTheIdentityWentAwayEndsInSucceeded)
{
    installLatest(fwup::VESK_CB_NO_APP);
    emit updater->finished(UpdaterStatus::INCOMPLETE);
    plug({});
    machine.tick();
    ASSERT_EQ(machine.state(), Machine::SEARCHING_FOR_DETECTOR);
    ASSERT_EQ(machine.identity(), nullptr);

    emit updater->finished(UpdaterStatus::SUCCESS);
    EXPECT_EQ(machine.state(), Machine::SUCCEEDED);
}

// extractor->alive counts the images still held. They are released when the job ends in SUCCESS or
// FAILED, and kept on INCOMPLETE for the continuation.
TEST_F(FinalStatusTest, TheExtractedImagesAreReleasedOnceTheJobEnds)
{
    struct Case
    {
        UpdaterStatus status;
        int aliveAfter;
    };
    const Case cases[] = {{UpdaterStatus::SUCCESS, 0}, {UpdaterStatus::FAILED, 0}, {UpdaterStatus::INCOMPLETE, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        RegistryGuard isolated;
        registerSearch();
        Machine fresh(&catalog, clock);
        installOn(fresh);
        EXPECT_EQ(*extractor->alive, 1);

        emit updater->finished(c.status);
        EXPECT_EQ(*extractor->alive, c.aliveAfter);
    }
}

} // namespace
} // namespace quu::test
