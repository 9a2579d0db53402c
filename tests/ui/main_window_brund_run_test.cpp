// The main window through one real update of a simulated QY26: the Brund
// family registered from the TEST-ONLY secrets of the program's settings file
// (the updaters' waits scaled down), a shipped package in the catalog, the
// state machine ticked by the window's own timer, and INSTALL pressed as the
// user presses it.
//
// With QUU_SCREENSHOT_FOLDER set, every page the run shows is also saved
// there as "<case>_<nn>_<page>.png", to look at.

#include "ui/main_window.h"

#include "brund_window_fixture.h"
#include "firmware/noop_remote_firmware_locator.h"
#include "support/log_capture.h"

#include <QDir>
#include <QPixmap>
#include <QProgressBar>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

using namespace quu::test;
using Machine = fwup::FirmwareUpdateStateMachine;

// The update-server search of the second case.
constexpr int kRemoteSearchMs = 150;

const QString kSearching = QStringLiteral("pagePleaseConnect");
const QString kIdentified = QStringLiteral("pageIdentified");
const QString kUpdatesAvailable = QStringLiteral("pageUpdatesAvailable");
const QString kExtracting = QStringLiteral("pageExtracting");
const QString kInstalling = QStringLiteral("pageInstalling");
const QString kComplete = QStringLiteral("pageInstallationComplete");

struct RunCase
{
    const char *name;
    // A remote locator that searches for a while and finds nothing; this
    // build registers none, so the identified page is passed over at once.
    bool remoteSearch;
    QStringList pages;
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

class MainWindowBrundRunTest : public BrundWindowFixture, public ::testing::WithParamInterface<RunCase>
{
protected:
    // The window on a machine over the catalog of the shipped firmware,
    // shown; every page it turns to is recorded (and saved as a picture when
    // asked for).
    void openWindow()
    {
        makeWindow();
        seenPages << page();
        // Before the first tick can move the window on.
        savePicture();
        QObject::connect(pages(), &QStackedWidget::currentChanged, pages(), [this] {
            seenPages << page();
            if (page() == kIdentified)
                identifiedText = text("labelDetectorIdentifiedCheckingForUpdates");
            savePicture();
        });
        // After the window's own connection: the label already shows this step.
        QObject::connect(machine.get(), &Machine::installProgress, window.get(), [this](bool determinate, int percent) {
            if (determinate) {
                if (progressPercents.empty() || percent == 100)
                    savePicture();
                progressPercents.push_back(percent);
                progressTexts << text("installPageProgressLabel");
            }
            // The device is being written: the user cannot close the window now.
            closedWhileInstalling = closedWhileInstalling || window->close();
        });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void savePicture() const
    {
        const QString folder = qEnvironmentVariable("QUU_SCREENSHOT_FOLDER");
        if (folder.isEmpty())
            return;
        // Pages hidden until now lay themselves out on a posted request.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString name = QStringLiteral("%1_%2_%3.png")
                                 .arg(QString::fromLatin1(GetParam().name))
                                 .arg(pictures_++, 2, 10, QLatin1Char('0'))
                                 .arg(page());
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name))) << name.toStdString();
    }

    QStringList seenPages;
    QString identifiedText;
    std::vector<int> progressPercents;
    QStringList progressTexts;
    bool closedWhileInstalling = false;

private:
    mutable int pictures_ = 0;
};

TEST_P(MainWindowBrundRunTest, AQy26IsFoundOfferedItsFirmwareAndUpdatedByAPressOnInstall)
{
    fwup::registerBrundFamily(QDir(dataFolder()), true, fastComponentUpdaterTimings());
    if (GetParam().remoteSearch)
        fwup::addToGlobalRegistry<fwup::RemoteFirmwareLocator, fwup::NoopRemoteFirmwareLocator>(fwup::BRUND_MODEL_2,
                                                                                              kRemoteSearchMs);
    const BrundPackage shipped;
    shipPackage(shipped, QStringLiteral("qy26.qyb"));
    SimulatedBrundAccessory::RestartScript restart;
    restart.softwareVersion = std::array<std::uint8_t, 3>{3, 7, 1};
    const auto accessory = plugInQy26(restart);
    LogCapture log;

    openWindow();
    ASSERT_TRUE(waitForPage(kUpdatesAvailable)) << log.joined().toStdString();
    EXPECT_EQ(text("updatesAvailPageCurrentVersionLabel"), QStringLiteral("Current software version: 1.4.2"));
    EXPECT_EQ(text("updatesAvailPageNewVersionLabel"), QStringLiteral("New software version: 3.7.1"));
    EXPECT_TRUE(shown("updatesAvailPageCurrentVersionLabel"));
    EXPECT_TRUE(shown("updatesAvailPageInstallButton"));
    for (const char *warning : {"updatesAvailPageVersionWarningLabel", "updatesAvailPageInvalidVersionWarningLabel",
                                "upgradeAvailablePageReadinessStatusLabel"})
        EXPECT_FALSE(shown(warning)) << warning;
    EXPECT_TRUE(moreOptionsShown());
    EXPECT_EQ(accessory->restarts(), 0);

    press("updatesAvailPageInstallButton");
    ASSERT_TRUE(waitForPage(kComplete)) << log.joined().toStdString();

    EXPECT_EQ(seenPages, GetParam().pages);
    if (GetParam().remoteSearch) {
        EXPECT_EQ(identifiedText, QStringLiteral("BRUND MODEL 2 identified.\n\nChecking for updates..."));
    }
    EXPECT_EQ(Machine::stateName(machine->state()).toStdString(), "SUCCEEDED");
    EXPECT_FALSE(moreOptionsShown());
    // The progress only rises, and ends full.
    ASSERT_FALSE(progressTexts.isEmpty());
    EXPECT_TRUE(std::is_sorted(progressPercents.begin(), progressPercents.end()));
    EXPECT_EQ(progressTexts.last(), QStringLiteral("Installation progress (100%)"));
    EXPECT_EQ(child<QProgressBar>("installPageProgressBar")->value(), 100);
    EXPECT_FALSE(closedWhileInstalling);
    EXPECT_TRUE(window->isVisible());

    expectInstalled(*accessory, shipped);

    // The success page stays while the machine goes on being ticked.
    machine->tick();
    machine->tick();
    EXPECT_EQ(page(), kComplete);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MainWindowBrundRunTest,
    ::testing::Values(RunCase{"AsShipped", false, {kSearching, kUpdatesAvailable, kExtracting, kInstalling, kComplete}},
                      RunCase{"WithAnUpdateServerSearch",
                              true,
                              {kSearching, kIdentified, kUpdatesAvailable, kExtracting, kInstalling, kComplete}}),
    [](const ::testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

} // namespace
