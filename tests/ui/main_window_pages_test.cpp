// The pages of the main window as a real run of the state machine leads to
// them: which page each state shows, how the firmware pages are chosen and
// filled, the readiness rules, the restore list and the progress texts.

#include "ui/main_window.h"

#include "main_window_fixture.h"
#include "support/log_capture.h"

#include <QComboBox>
#include <QEvent>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace fwup {
namespace {

using quu::test::appVersions;
using test::MainWindowFlowTest;

// Builds a ComponentVersions from a brace list of (component key, Version) pairs, so a test can
// name any keys, such as 8, 10 or 13, that the appVersions helper does not produce.
ComponentVersions versions(std::initializer_list<std::pair<const int, Version>> entries)
{
    return ComponentVersions(entries);
}

// Firmware on the update server: versions {0: pod, 1: detector, 2: third}.
struct RemoteOffer
{
    // The three versions the server offers; versions() maps them to keys 0, 1 and 2, so the
    // download page shows them joined in that key order as 1.0.0-2.0.0-3.0.0.
    Version pod, detector, third;
    // The download size in bytes handed to the fake downloader; the tests use 3500000, which the
    // download button shows as 3.50MB.
    int size;
    ComponentVersions versions() const { return {{0, pod}, {1, detector}, {2, third}}; }
};

// Adds a server-side firmware offer to the flow fixture; a test calls offerRemotely before the
// system is found and finishRemoteSearch once the machine is waiting on the server.
class MainWindowPagesTest : public MainWindowFlowTest
{
protected:
    // A remote locator that finds offer for the next identified system; the
    // search ends with finishRemoteSearch().
    void offerRemotely(const RemoteOffer &offer)
    {
        // Registers a fake remote locator and keeps the shared pointer so the test can end its
        // search and, between table rows, drop it again.
        remote = addToGlobalRegistry<RemoteFirmwareLocator, quu::test::FakeRemoteLocator>(true);
        // The fake downloader takes the versions in the order detector, third, pod, not in the
        // field order, so the arguments are spelled out rather than passing the struct.
        auto downloaderMade =
            std::make_unique<quu::test::FakeDownloader>(offer.detector, offer.third, offer.pod, offer.size);
        // A raw pointer is kept before ownership moves into remote->offer, so tests can still emit
        // the downloader's progress and finished signals afterwards.
        downloader = downloaderMade.get();
        remote->offer = std::move(downloaderMade);
    }
    // Emitting the signal directly stands in for the server's answer; until it is emitted the
    // machine stays in SEARCHING_FOR_UPDATES on the identified page.
    void finishRemoteSearch() { emit remote->searchFinished(); }

    // Stays null until offerRemotely is called; ThePageForAnIdentifiedSystem uses that to decide
    // whether a row has a search to finish.
    QSharedPointer<quu::test::FakeRemoteLocator> remote;
    // Not owned here; it points into the offer held by remote.
    quu::test::FakeDownloader *downloader = nullptr;
};

TEST_F(MainWindowPagesTest, EachStateShowsItsPageAndTheMoreOptionsRule)
{
    // Two sources at once: the server offers 1.0.0-2.0.0-3.0.0 and the local catalog offers 2.0.0.
    // Which one the selection page uses depends on whether the server search has answered.
    offerRemotely({Version(1, 0, 0), Version(2, 0, 0), Version(3, 0, 0), 3500000});
    offer(appVersions(2, 0, 0));
    open();

    struct Step
    {
        const char *what;
        std::function<void()> act;
        Machine::State state;
        const char *page;
        bool moreOptions;
    };
    // Every system in this walk reports 1.0.0, older than both offers, so each identification
    // leads to a firmware selection page rather than the up-to-date page.
    const ComponentVersions installed = appVersions(1, 0, 0);
    // A second location string, so that two systems can be present at once and later so the
    // restarted system comes back at a different place.
    const QString second = QStringLiteral("HID::0x2b5d::0x1032::/dev/hidraw1");
    const std::vector<Step> steps = {
        {"constructed", [] {}, Machine::SEARCHING_FOR_DETECTOR, "pagePleaseConnect", false},
        {"two systems",
         [&] {
             place(QString::fromLatin1(kLocation), installed);
             // The second system gets its own identity and model; with both locations reported on
             // the next tick, the machine sees two systems and shows the multiple-systems page.
             identifier->systems.insert(second, {QStringLiteral("OTHER"), BRUND_MODEL_2, {}});
             locator->locations = {QString::fromLatin1(kLocation), second};
             machine.tick();
         },
         Machine::MULTIPLE_DETECTORS_FOUND, "pageMultiDetected", false},
        {"one system, server asked",
         [&] {
             // Removing the second location leaves one system, so the next tick identifies it and
             // starts asking the server.
             locator->locations.removeAll(second);
             machine.tick();
         },
         Machine::SEARCHING_FOR_UPDATES, "pageIdentified", false},
        {"server answered: remote newest", [&] { finishRemoteSearch(); }, Machine::AWAIT_FIRMWARE_SELECTION,
         "pageDownloadUpdateAvailable", true},
        {"download chosen", [&] { press("dlAvailPageDlAndInstallButtonLabel"); }, Machine::DOWNLOADING_FIRMWARE,
         "pageDownloading", false},
        {"download failed", [&] { emit downloader->finished(false); }, Machine::FAILED, "pageInstallationFailed",
         false},
        {"try again", [&] { press("installFailedTryAgainButton"); }, Machine::SEARCHING_FOR_DETECTOR,
         "pagePleaseConnect", false},
        {"found again, nothing on the server",
         [&] {
             // After try again the machine is back at the search; this tick finds the system. The
             // server's answer then leaves only the local 2.0.0 offer to choose, hence the local
             // updates page instead of the download page.
             machine.tick();
             finishRemoteSearch();
         },
         Machine::AWAIT_FIRMWARE_SELECTION, "pageUpdatesAvailable", true},
        {"install chosen", [&] { press("updatesAvailPageInstallButton"); }, Machine::EXTRACTING_FIRMWARE,
         "pageExtracting", false},
        {"extracted", [&] { machine.tick(); }, Machine::INSTALLING_FIRMWARE, "pageInstalling", false},
        {"incomplete", [&] { emit updater->finished(UpdaterStatus::INCOMPLETE); },
         Machine::CONTINUING_INCOMPLETE_UPDATE, "pageInstalling", false},
        {"back after its restart, installing", [&] { plug(installed, BRUND_MODEL_2, true, second); },
         Machine::INSTALLING_FIRMWARE, "pageInstalling", false},
        {"succeeded", [&] { emit updater->finished(UpdaterStatus::SUCCESS); }, Machine::SUCCEEDED,
         "pageInstallationComplete", false},
        {"aborted: the page stays", [&] { machine.abort(); }, Machine::IDLE, "pageInstallationComplete", false},
    };
    // The steps run in order on one machine and one window, so each step starts from the state the
    // previous step left.
    for (const Step &step : steps) {
        // Tags any failure with the step's name, since all steps share these assertions.
        SCOPED_TRACE(step.what);
        step.act();
        // ASSERT rather than EXPECT: once the state is wrong, the later steps would act on the
        // wrong page and only report follow-on failures.
        ASSERT_EQ(machine.state(), step.state);
        EXPECT_EQ(page(), QLatin1String(step.page));
        EXPECT_EQ(moreOptionsShown(), step.moreOptions);
    }
    // Checked after the loop: the identified page's text is written when that page is shown and is
    // still in its label at the end.
    EXPECT_EQ(text("labelDetectorIdentifiedCheckingForUpdates"),
              QStringLiteral("BRUND MODEL 2 identified.\n\nChecking for updates..."));
}

TEST_F(MainWindowPagesTest, NoFirmwareForTheSystemShowsItUpToDate)
{
    // No firmware is offered anywhere, so the identified 1.4.12 system has nothing to compare
    // against and the machine ends in NO_UPDATES_AVAILABLE.
    open();
    plug(appVersions(1, 4, 12));
    ASSERT_EQ(machine.state(), Machine::NO_UPDATES_AVAILABLE);
    EXPECT_EQ(page(), QStringLiteral("pageDetectorUpToDate"));
    // The up-to-date page shows the installed versions; a single 1.4.12 entry formats as just
    // "1.4.12".
    EXPECT_EQ(text("upToDatePageCurrentVersionLabel"), QStringLiteral("Current software version: 1.4.12"));
    EXPECT_TRUE(moreOptionsShown());
}

TEST_F(MainWindowPagesTest, AStateOutsideTheTableKeepsThePageAndIsLogged)
{
    open();
    // Capture starts after open(), so only lines logged for the forced state change are checked.
    quu::test::LogCapture log;
    // The cast sends a state value the window's page table does not cover; the page must stay on
    // the search page and the state's debug name must be logged.
    emit machine.stateChanged(static_cast<Machine::State>(12));
    EXPECT_EQ(page(), QStringLiteral("pagePleaseConnect"));
    EXPECT_TRUE(log.lines(QtDebugMsg).contains(QStringLiteral("Entered state: Invalid Firmware Update State")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
}

// The firmware page chosen for an identified system, and what it shows.
TEST_F(MainWindowPagesTest, ThePageForAnIdentifiedSystem)
{
    // The server's versions as a ComponentVersions; rows whose installed versions equal these
    // count as up to date against the download.
    const ComponentVersions onServer =
        RemoteOffer{Version(1, 0, 0), Version(2, 0, 0), Version(3, 0, 0), 0}.versions();
    struct Row
    {
        const char *what;
        ComponentVersions installed;
        DetectorType type;
        // True, false or absent validity of the installed components; false and absent both make
        // the window clear the installed versions and log a warning, so an update is suggested
        // even when versions are equal.
        std::optional<bool> valid;
        ComponentVersions local; // empty: the firmware comes from the server
        const char *page;
        // Whether the current-version label is visible. Only rows with valid set to true show it,
        // except the coil-type pod row, where the invalid-version warning is shown instead.
        bool currentShown;
        bool invalidWarningShown;
    };
    const std::vector<Row> rows = {
        {"older accessory", appVersions(1, 0, 0), BRUND_MODEL_2, true, appVersions(1, 1, 0), "pageUpdatesAvailable",
         true, false},
        {"pod 0.0.0 on a coil type", versions({{8, Version()}}), SERLIN_MODEL_2, true,
         versions({{8, Version(1, 0, 0)}}), "pageUpdatesAvailable", false, true},
        {"pod 0.0.0 on an accessory", versions({{8, Version()}}), BRUND_MODEL_2, true,
         versions({{8, Version(1, 0, 0)}}), "pageUpdatesAvailable", false, false},
        {"only the accessory version, local", appVersions(0, 9, 0), BRUND_MODEL_2, true, appVersions(1, 0, 0),
         "pageUpdatesAvailable", true, false},
        {"only the accessory version, download", appVersions(0, 9, 0), BRUND_MODEL_2, true, {},
         "pageDownloadUpdateAvailable", false, false},
        {"pod version, download", versions({{0, Version(1, 0, 0)}, {8, Version(4, 2, 0)}}), SERLIN_MODEL_1, true, {},
         "pageDownloadUpdateAvailable", true, false},
        {"equal versions, local", appVersions(1, 0, 0), BRUND_MODEL_2, true, appVersions(1, 0, 0),
         "pageDetectorUpToDate", true, false},
        {"equal versions, download", onServer, BRUND_MODEL_2, true, {}, "pageDetectorUpToDate", true, false},
        {"newer than offered", appVersions(2, 0, 0), BRUND_MODEL_2, true, appVersions(1, 0, 0),
         "pageDetectorUpToDate", true, false},
        {"validity absent, equal versions", appVersions(1, 0, 0), BRUND_MODEL_2, std::nullopt, appVersions(1, 0, 0),
         "pageUpdatesAvailable", false, false},
        {"components invalid, equal versions", appVersions(1, 0, 0), SERLIN_MODEL_3, false, appVersions(1, 0, 0),
         "pageUpdatesAvailable", false, true},
        {"components invalid, download", onServer, BRUND_MODEL_2, false, {}, "pageDownloadUpdateAvailable", false,
         false},
    };
    // Each row builds a fresh window and machine run, so no page or log line leaks from one row
    // into the next.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Registrations made inside this row, such as the remote locator, are scoped to the guard,
        // so the fixture's locator and identifier are added again for this row.
        quu::test::RegistryGuard isolated;
        globalRegistry<DetectorLocator>().append(locator);
        globalRegistry<DetectorIdentifier>().append(identifier);
        // Drops the previous row's local offers so a download row sees only the server's firmware.
        catalog.listed.clear();
        if (row.local.isEmpty())
            offerRemotely({Version(1, 0, 0), Version(2, 0, 0), Version(3, 0, 0), 3500000});
        else
            offer(row.local);
        open();
        quu::test::LogCapture log;
        plug(row.installed, row.type, row.valid);
        // Only download rows have a search to finish; remote is then reset so a later local row
        // does not emit a stale locator's signal.
        if (remote)
            finishRemoteSearch();
        remote.reset();

        EXPECT_EQ(page(), QLatin1String(row.page));
        const QString notAvailable =
            QStringLiteral("upgradeable component(s) are not available, clearing version to suggest upgrade");
        const QString notValid =
            QStringLiteral("upgradeable component(s) are not valid, clearing version to suggest upgrade");
        // The two warnings match validity: absent gives "not available", false gives "not valid",
        // true gives neither. For example, the "validity absent, equal versions" row has 1.0.0
        // installed and offered, yet it lands on the updates page with the first warning.
        EXPECT_EQ(log.lines(QtWarningMsg).contains(notAvailable), !row.valid.has_value()) << log.joined().toStdString();
        EXPECT_EQ(log.lines(QtWarningMsg).contains(notValid), row.valid == false) << log.joined().toStdString();
        EXPECT_TRUE(moreOptionsShown());
        // The window shows installed versions only when they are valid; otherwise it cleared them,
        // so the expected text uses an empty set.
        const ComponentVersions shownVersions = row.valid.value_or(false) ? row.installed : ComponentVersions();
        if (page() == QLatin1String("pageUpdatesAvailable")) {
            EXPECT_EQ(shown("updatesAvailPageCurrentVersionLabel"), row.currentShown);
            EXPECT_EQ(shown("updatesAvailPageInvalidVersionWarningLabel"), row.invalidWarningShown);
            if (row.currentShown) {
                EXPECT_EQ(text("updatesAvailPageCurrentVersionLabel"),
                          QStringLiteral("Current software version: ") + formatVersions(shownVersions));
            }
            // The new-version label shows the local offer. For the "older accessory" row that is
            // 1.1.0 against 1.0.0 installed.
            EXPECT_EQ(text("updatesAvailPageNewVersionLabel"),
                      QStringLiteral("New software version: ") + formatVersions(row.local));
            EXPECT_FALSE(shown("updatesAvailPageVersionWarningLabel"));
        } else if (page() == QLatin1String("pageDownloadUpdateAvailable")) {
            EXPECT_EQ(shown("dlAvailPageCurrentVersionLabel"), row.currentShown);
            // The download page shows the server's versions in key order 0, 1, 2, whatever the
            // installed versions are.
            EXPECT_EQ(text("dlAvailPageNewVersionLabel"), QStringLiteral("New software version: 1.0.0-2.0.0-3.0.0"));
            EXPECT_EQ(text("dlAvailPageDlAndInstallButtonLabel"),
                      QStringLiteral("<b>DOWNLOAD AND INSTALL</b> (3.50MB)"));
        } else {
            EXPECT_EQ(text("upToDatePageCurrentVersionLabel"),
                      QStringLiteral("Current software version: ") + formatVersions(row.installed));
        }
        // Tear down in this order: drop the window, stop the machine, then clear the systems and
        // locations so the next row starts from an empty search.
        window.reset();
        machine.abort();
        identifier->systems.clear();
        locator->locations.clear();
    }
}

TEST_F(MainWindowPagesTest, FirmwareNewerThanSupportedIsWarnedAbout)
{
    // The checker reports the offered firmware as newer than supported; the updates page must warn
    // about it and still offer the install.
    addToGlobalRegistry<FirmwareVersionChecker, quu::test::FakeFirmwareVersionChecker>(
        VersionCheckResult::NEWER_THAN_SUPPORTED);
    offer(appVersions(4, 0, 0));
    open();
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(page(), QStringLiteral("pageUpdatesAvailable"));
    EXPECT_TRUE(shown("updatesAvailPageVersionWarningLabel"));
    EXPECT_TRUE(shown("updatesAvailPageInstallButton"));
}

// Readiness 3 (battery low), then 1 (check failed), then 0 (ready), each read
// when the system is found again.
TEST_F(MainWindowPagesTest, ReadinessDecidesTheInstallControls)
{
    // The fake readiness checker starts at status 3, which the first row also uses; each row
    // changes it before the system is found again.
    auto readiness = addToGlobalRegistry<DetectorReadinessChecker, quu::test::FakeReadinessChecker>(true, 3);
    offer(appVersions(2, 0, 0));
    // A second, older offer keeps the restore list non-empty, so the more-options page can be
    // opened in the rows that allow it.
    offer(appVersions(0, 9, 0));
    open();

    struct Row
    {
        int status;
        const char *text; // null: the readiness label is hidden
        bool installShown;
        bool moreOptions;
    };
    // The window is shown and exposed so the layout gives real geometry for the quit control's
    // position and width.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    std::vector<int> quitWidths;
    const std::vector<Row> rows = {
        {3, "Battery Low. Please charge your detector then retry.", false, false},
        {1, "Battery Status Check Failed. Restart the detector then retry.", false, true},
        {0, nullptr, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.status);
        readiness->status = row.status;
        // Readiness is read when a system is found, so the test unplugs and plugs again after
        // changing the status.
        unplug();
        plug(appVersions(1, 0, 0));
        ASSERT_EQ(page(), QStringLiteral("pageUpdatesAvailable"));
        EXPECT_EQ(shown("upgradeAvailablePageReadinessStatusLabel"), row.text != nullptr);
        if (row.text) {
            EXPECT_EQ(text("upgradeAvailablePageReadinessStatusLabel"), QLatin1String(row.text));
        }
        EXPECT_EQ(shown("updatesAvailPageInstallButton"), row.installShown);
        EXPECT_EQ(moreOptionsShown(), row.moreOptions);
        // A quit control left alone sits in the middle, as wide as with its neighbour.
        QCoreApplication::processEvents();
        const QWidget *quit = child("updatesAvailPageQuitButton");
        const int quitMiddle = quit->mapTo(window.get(), quit->rect().center()).x();
        if (row.installShown) {
            // With the install control shown, the quit control's centre lies right of the window's
            // middle by more than half its width, so its left edge is past the middle.
            EXPECT_GT(quitMiddle, window->width() / 2 + quit->width() / 2);
        } else {
            // Alone, the quit control is centred to within 8 pixels.
            EXPECT_NEAR(quitMiddle, window->width() / 2, 8);
        }
        quitWidths.push_back(quit->width());

        // The same rule on the restore page, applied after its list is built.
        if (!row.moreOptions)
            continue;
        press("moreOptionsButtonLabel");
        ASSERT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));
        EXPECT_EQ(shown("restorePageReadinessStatusLabel"), row.text != nullptr);
        if (row.text) {
            EXPECT_EQ(text("restorePageReadinessStatusLabel"), QLatin1String(row.text));
        }
        EXPECT_EQ(shown("restorePageGoButtonLabel"), row.installShown);
        if (row.installShown) {
            EXPECT_EQ(text("restorePageGoButtonLabel"), QStringLiteral("<b>INSTALL</b>"));
        }
        press("restorePageCancelButton");
    }
    // One width per row; the lone quit control must be about as wide, within 8 pixels, as when it
    // sits beside install.
    ASSERT_EQ(quitWidths.size(), 3u);
    EXPECT_NEAR(quitWidths[0], quitWidths[2], 8);
    EXPECT_NEAR(quitWidths[1], quitWidths[2], 8);
}

// A low battery found on a system that is up to date: the restore page is
// reached from the up-to-date page and must not offer the install.
TEST_F(MainWindowPagesTest, LowBatteryHidesTheGoControlOfARebuiltRestoreList)
{
    addToGlobalRegistry<DetectorReadinessChecker, quu::test::FakeReadinessChecker>(true, 3);
    // Both offers are older than the installed 1.0.0, so the system is up to date, but both still
    // qualify for the restore list.
    offer(appVersions(0, 9, 0));
    offer(appVersions(0, 8, 0));
    open();
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(page(), QStringLiteral("pageDetectorUpToDate"));

    press("moreOptionsButtonLabel");
    ASSERT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));
    EXPECT_EQ(child<QComboBox>("restorePageComboBox")->count(), 2);
    // The list is built when the restore page opens, and the low-battery status still hides Go on
    // it.
    EXPECT_FALSE(shown("restorePageGoButtonLabel"));
    EXPECT_TRUE(shown("restorePageReadinessStatusLabel"));
    EXPECT_EQ(text("restorePageReadinessStatusLabel"),
              QStringLiteral("Battery Low. Please charge your detector then retry."));
}

TEST_F(MainWindowPagesTest, RestoreListIsSortedWithoutTheInstalledVersionsAndGoSelects)
{
    const ComponentVersions installed = appVersions(1, 0, 0);
    offer(appVersions(2, 0, 0));
    // The installed version is also offered, so the restore list must leave it out.
    offer(installed);
    offer(appVersions(1, 5, 0));
    offer(appVersions(0, 9, 0));
    open();
    plug(installed);
    ASSERT_EQ(page(), QStringLiteral("pageUpdatesAvailable"));

    press("moreOptionsButtonLabel");
    ASSERT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));
    EXPECT_TRUE(moreOptionsShown());
    EXPECT_EQ(text("restorePageCurrentVersionLabel"), QStringLiteral("Current software version: 1.0.0"));
    auto *list = child<QComboBox>("restorePageComboBox");
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    // The three remaining offers are listed in ascending version order, whatever the order they
    // were offered in.
    EXPECT_EQ(items, (QStringList{QStringLiteral("0.9.0"), QStringLiteral("1.5.0"), QStringLiteral("2.0.0")}));
    // The last entry, the newest version, is preselected.
    EXPECT_EQ(list->currentIndex(), 2);
    const QVariant data = list->itemData(0, Qt::UserRole);
    // Each entry carries its AvailableFirmware as user data; Go reads it back to choose the
    // firmware.
    ASSERT_EQ(data.metaType(), QMetaType::fromType<Machine::AvailableFirmware>());
    EXPECT_EQ(data.value<Machine::AvailableFirmware>().versions, appVersions(0, 9, 0));
    EXPECT_TRUE(shown("labelRestoreAPreviousUpdateVersion"));
    EXPECT_FALSE(shown("labelNoPreviousUpdateVersionsAvailable"));
    EXPECT_TRUE(shown("restorePageCancelButton"));
    EXPECT_FALSE(shown("restorePageCancelGoldButton"));
    EXPECT_FALSE(shown("restorePageVersionWarningLabel"));
    EXPECT_TRUE(shown("restorePageGoButtonLabel"));

    list->setCurrentIndex(0);
    press("restorePageGoButtonLabel");
    // Go selects the chosen entry at once; the next tick runs the extraction, so the extractor's
    // record shows which catalog path was picked.
    ASSERT_EQ(machine.state(), Machine::EXTRACTING_FIRMWARE);
    machine.tick();
    ASSERT_EQ(extractor->seen.size(), 1u);
    // The path expected for the 0.9.0 entry, which is the one selected at index 0.
    EXPECT_EQ(extractor->seen[0].path, QStringLiteral("/catalog/3"));
}

TEST_F(MainWindowPagesTest, GoOnAnEntryWithoutFirmwareSelectsNothingAndWarns)
{
    offer(appVersions(2, 0, 0));
    offer(appVersions(0, 9, 0));
    open();
    plug(appVersions(1, 0, 0));
    press("moreOptionsButtonLabel");
    auto *list = child<QComboBox>("restorePageComboBox");
    ASSERT_EQ(list->count(), 2);
    // Replaces the entry's data with a plain string, so Go finds data of the wrong type.
    list->setItemData(list->currentIndex(), QStringLiteral("2.0.0"), Qt::UserRole);

    quu::test::LogCapture log;
    press("restorePageGoButtonLabel");
    // With no firmware read from the entry, the machine stays in the selection state and the
    // restore page stays on screen.
    EXPECT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));
    EXPECT_TRUE(log.lines(QtWarningMsg).contains(QStringLiteral("Combo box variant data is not of expected type")))
        << log.joined().toStdString();
}

TEST_F(MainWindowPagesTest, CancelLeavesRestoreModeForThePageTheSelectionRulesPick)
{
    offer(appVersions(2, 0, 0));
    offer(appVersions(0, 9, 0));
    open();
    plug(appVersions(1, 0, 0));
    press("moreOptionsButtonLabel");
    ASSERT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));

    // Cancel returns to the page that the firmware selection rules pick; here a 2.0.0 offer
    // against 1.0.0 installed gives the updates page.
    press("restorePageCancelButton");
    EXPECT_EQ(page(), QStringLiteral("pageUpdatesAvailable"));
    // Restore mode is off: a new language refills the updates page.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &change);
    EXPECT_EQ(page(), QStringLiteral("pageUpdatesAvailable"));
}

TEST_F(MainWindowPagesTest, OnlyTheInstalledFirmwareLeavesNothingToRestore)
{
    // The only offer equals the installed version, so after excluding it the restore list has no
    // entries.
    offer(appVersions(1, 0, 0));
    open();
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(page(), QStringLiteral("pageDetectorUpToDate"));

    press("moreOptionsButtonLabel");
    ASSERT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));
    EXPECT_FALSE(shown("labelRestoreAPreviousUpdateVersion"));
    EXPECT_TRUE(shown("labelNoPreviousUpdateVersionsAvailable"));
    EXPECT_FALSE(shown("restorePageComboBox"));
    EXPECT_FALSE(shown("restorePageGoButtonLabel"));
    EXPECT_FALSE(shown("restorePageCancelButton"));
    // With nothing to restore, a gold cancel replaces the list, Go and the plain cancel.
    EXPECT_TRUE(shown("restorePageCancelGoldButton"));
    EXPECT_FALSE(shown("restorePageVersionWarningLabel"));

    press("restorePageCancelGoldButton");
    EXPECT_EQ(page(), QStringLiteral("pageDetectorUpToDate"));
}

TEST_F(MainWindowPagesTest, EqualOfferedVersionsAreBothListedAndUnsupportedOnesWarned)
{
    // SUPPORTED at first, so the up-to-date page shows no warning.
    auto checker = addToGlobalRegistry<FirmwareVersionChecker, quu::test::FakeFirmwareVersionChecker>(
        VersionCheckResult::SUPPORTED);
    offer(appVersions(0, 5, 0));
    offer(appVersions(0, 5, 0));
    open();
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(page(), QStringLiteral("pageDetectorUpToDate"));

    // Changed only after the system was found: the warning on the restore page comes from the
    // check made when its list is built.
    checker->result = VersionCheckResult::NEWER_THAN_SUPPORTED;
    press("moreOptionsButtonLabel");
    auto *list = child<QComboBox>("restorePageComboBox");
    // Two equal offers are both kept, since only versions equal to the installed ones are
    // excluded.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("0.5.0"));
    EXPECT_EQ(list->itemText(1), QStringLiteral("0.5.0"));
    EXPECT_TRUE(shown("restorePageVersionWarningLabel"));
}

// Restore mode is cleared only by a cancel or by entering the firmware
// selection; finding the up-to-date system again shows the restore page again.
TEST_F(MainWindowPagesTest, RestoreModeOutlivesASearchThatFindsNoUpdate)
{
    // No firmware is offered, so the system is up to date and the restore page shows that nothing
    // can be restored.
    open();
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(machine.state(), Machine::NO_UPDATES_AVAILABLE);
    press("moreOptionsButtonLabel");
    ASSERT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));

    unplug();
    EXPECT_EQ(page(), QStringLiteral("pagePleaseConnect"));
    // Finding the same up-to-date system again reshows the restore page, because no cancel or
    // selection has cleared restore mode.
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(machine.state(), Machine::NO_UPDATES_AVAILABLE);
    EXPECT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));
    EXPECT_TRUE(shown("labelNoPreviousUpdateVersionsAvailable"));

    // Firmware for it now: the firmware selection clears restore mode.
    offer(appVersions(2, 0, 0));
    unplug();
    // Now there is firmware to choose, so the machine enters the firmware selection, which clears
    // restore mode and shows the updates page.
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_EQ(page(), QStringLiteral("pageUpdatesAvailable"));
}

// After an abort the machine holds no identity: the pages that show one go
// back to the search page instead of reading it.
TEST_F(MainWindowPagesTest, PagesThatNeedAnIdentityFallBackToTheSearchPageAfterAnAbort)
{
    offer(appVersions(2, 0, 0));
    offer(appVersions(0, 9, 0));
    open();
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(page(), QStringLiteral("pageUpdatesAvailable"));

    // Abort clears the machine's identity but does not change the page on screen.
    machine.abort();
    ASSERT_EQ(machine.identity(), nullptr);
    EXPECT_EQ(page(), QStringLiteral("pageUpdatesAvailable"));
    press("moreOptionsButtonLabel");
    // Without an identity the restore page cannot be filled, so more options leads to the search
    // page and hides itself.
    EXPECT_EQ(page(), QStringLiteral("pagePleaseConnect"));
    EXPECT_FALSE(moreOptionsShown());

    // The same from the restore page's cancel.
    machine.start();
    plug(appVersions(1, 0, 0));
    press("moreOptionsButtonLabel");
    ASSERT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));
    machine.abort();
    press("restorePageCancelButton");
    EXPECT_EQ(page(), QStringLiteral("pagePleaseConnect"));
    // Go after an abort starts nothing; the machine stays IDLE.
    press("restorePageGoButtonLabel");
    EXPECT_EQ(machine.state(), Machine::IDLE);
}

TEST_F(MainWindowPagesTest, ProgressTexts)
{
    offerRemotely({Version(1, 0, 0), Version(2, 0, 0), Version(3, 0, 0), 3500000});
    open();
    plug(appVersions(1, 0, 0));
    finishRemoteSearch();
    ASSERT_EQ(page(), QStringLiteral("pageDownloadUpdateAvailable"));

    press("dlAvailPageDlAndInstallButtonLabel");
    ASSERT_EQ(page(), QStringLiteral("pageDownloading"));
    // The download page starts at 0% before any progress signal arrives.
    EXPECT_EQ(text("downloadPageProgressLabel"), QStringLiteral("Download progress (0%)"));
    emit downloader->downloadProgress(37);
    EXPECT_EQ(text("downloadPageProgressLabel"), QStringLiteral("Download progress (37%)"));
    EXPECT_EQ(child<QProgressBar>("downloadPageProgressBar")->value(), 37);

    // The downloaded file is parsed into the catalog, then extracted and installed.
    auto parser = addToGlobalRegistry<FirmwareFileParser, quu::test::FakeParser>();
    parser->finds = {RemoteOffer{Version(1, 0, 0), Version(2, 0, 0), Version(3, 0, 0), 0}.versions()};
    emit downloader->finished(true);
    ASSERT_EQ(machine.state(), Machine::EXTRACTING_FIRMWARE);
    machine.tick();
    ASSERT_EQ(page(), QStringLiteral("pageInstalling"));
    // Until the updater reports measurable progress, the activity indicator shows and the progress
    // bar is hidden.
    EXPECT_FALSE(shown("installPageProgressContainer"));
    EXPECT_TRUE(shown("installPageActInd"));

    emit updater->updateProgress(true, 37);
    EXPECT_EQ(text("installPageProgressLabel"), QStringLiteral("Installation progress (37%)"));
    EXPECT_EQ(child<QProgressBar>("installPageProgressBar")->value(), 37);
    EXPECT_TRUE(shown("installPageProgressContainer"));
    EXPECT_FALSE(shown("installPageActInd"));

    // Progress with the first argument false swaps back to the indicator and leaves the label
    // unchanged, so 90 is never shown and the label keeps 37%.
    emit updater->updateProgress(false, 90);
    EXPECT_FALSE(shown("installPageProgressContainer"));
    EXPECT_TRUE(shown("installPageActInd"));
    EXPECT_EQ(text("installPageProgressLabel"), QStringLiteral("Installation progress (37%)"));
}

TEST(MainWindowTexts, FormatVersions)
{
    // An empty set formats as an empty string.
    EXPECT_EQ(formatVersions({}), QString());
    // Versions are joined in key order, so key 8's 1.4.12 comes before key 10's 2.0.3.
    EXPECT_EQ(formatVersions(versions({{10, Version(2, 0, 3)}, {8, Version(1, 4, 12)}})),
              QStringLiteral("1.4.12-2.0.3"));
    // Keys 0 and 13 appear; key 14's 9.9.9 is not in the expected text.
    EXPECT_EQ(formatVersions(versions({{0, Version(0, 0, 0)}, {13, Version(255, 255, 255)}, {14, Version(9, 9, 9)}})),
              QStringLiteral("0.0.0-255.255.255"));
}

TEST(MainWindowTexts, DownloadButtonTextGivesDecimalMegabytesInTheDefaultLocale)
{
    struct Row
    {
        QLocale::Language language;
        int size;
        const char *text;
    };
    const std::vector<Row> rows = {
        {QLocale::English, 0, "<b>DOWNLOAD AND INSTALL</b>"},
        {QLocale::English, -1, "<b>DOWNLOAD AND INSTALL</b>"},
        {QLocale::English, 1, "<b>DOWNLOAD AND INSTALL</b> (0.00MB)"},
        {QLocale::English, 1999999, "<b>DOWNLOAD AND INSTALL</b> (2.00MB)"},
        {QLocale::English, 3500000, "<b>DOWNLOAD AND INSTALL</b> (3.50MB)"},
        {QLocale::English, 2147483647, "<b>DOWNLOAD AND INSTALL</b> (2,147.48MB)"},
        {QLocale::German, 3500000, "<b>DOWNLOAD AND INSTALL</b> (3,50MB)"},
        {QLocale::German, 2147483647, "<b>DOWNLOAD AND INSTALL</b> (2.147,48MB)"},
    };
    // The default locale is saved so later tests see it again; the checks are EXPECTs, so the
    // restore below still runs after a failure.
    const QLocale previous;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.size);
        QLocale::setDefault(QLocale(row.language));
        // Sizes are in decimal megabytes with two decimals in the default locale: 1999999 bytes
        // gives 2.00MB, 3500000 gives 3.50MB in English and 3,50MB in German, and 2147483647 gives
        // 2,147.48MB with the grouping separator. Sizes of 0 or less add no size.
        EXPECT_EQ(downloadButtonText(row.size), QString::fromUtf8(row.text));
    }
    QLocale::setDefault(previous);
}

} // namespace
} // namespace fwup
