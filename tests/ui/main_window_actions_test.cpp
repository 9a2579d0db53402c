// The presses and closes of the main window, delivered as the user's are: with
// the event dispatcher installed on the application, as start-up installs it.

#include "ui/main_window.h"

#include "main_window_fixture.h"
#include "support/log_capture.h"
#include "ui/about_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace fwup {
namespace {

using quu::test::appVersions;
using test::MainWindowFlowTest;

class MainWindowActionsTest : public MainWindowFlowTest
{
protected:
    // Presses the label and closes every modal dialog or pop-up menu that opens
    // meanwhile; returns how many opened.
    int pressCountingModals(const char *name)
    {
        int opened = 0;
        QTimer closer;
        closer.setInterval(1);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++opened;
                titles << modal->windowTitle();
                modal->close();
            } else if (QWidget *popup = QApplication::activePopupWidget()) {
                ++opened;
                popup->close();
            }
        });
        closer.start();
        press(name);
        return opened;
    }

    // Lines of the selections the machine had to refuse: a second run of an
    // action that already moved the machine on.
    static QStringList refusals(const quu::test::LogCapture &log)
    {
        return log.lines().filter(QStringLiteral("Rejecting selection"));
    }

    QStringList titles;
};

TEST_F(MainWindowActionsTest, EachLabelPressRunsItsActionOnce)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quenlar Update Utility"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quenlar Update Utility"));
    auto checker = addToGlobalRegistry<FirmwareVersionChecker, quu::test::FakeFirmwareVersionChecker>(
        VersionCheckResult::SUPPORTED);
    offer(appVersions(2, 0, 0));
    offer(appVersions(0, 9, 0));
    open();
    window->addLanguage(QStringLiteral("en"), QStringLiteral("English"), QPixmap(36, 24));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(page(), QStringLiteral("pageUpdatesAvailable"));

    EXPECT_EQ(pressCountingModals("aboutButtonLabel"), 1);
    EXPECT_EQ(titles, QStringList{QStringLiteral("About Quenlar Update Utility")});
    EXPECT_EQ(pressCountingModals("languageLabel"), 1);

    // The restore list asks the checker once per entry it lists: here two.
    const std::size_t checksBefore = checker->askedTypes.size();
    press("moreOptionsButtonLabel");
    ASSERT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));
    EXPECT_EQ(checker->askedTypes.size(), checksBefore + 2);

    const quu::test::LogCapture log;
    child<QComboBox>("restorePageComboBox")->setCurrentIndex(0);
    press("restorePageGoButtonLabel");
    EXPECT_EQ(machine.state(), Machine::EXTRACTING_FIRMWARE);
    EXPECT_EQ(refusals(log), QStringList());
}

TEST_F(MainWindowActionsTest, TheDownloadLabelStartsOneDownload)
{
    auto remote = addToGlobalRegistry<RemoteFirmwareLocator, quu::test::FakeRemoteLocator>(true);
    remote->offer = std::make_unique<quu::test::FakeDownloader>(Version(1, 0, 0), Version(2, 0, 0), Version(3, 0, 0),
                                                                3500000);
    quu::test::FakeDownloader *downloader = remote->offer.get();
    open();
    plug(appVersions(1, 0, 0));
    emit remote->searchFinished();
    ASSERT_EQ(page(), QStringLiteral("pageDownloadUpdateAvailable"));

    const quu::test::LogCapture log;
    press("dlAvailPageDlAndInstallButtonLabel");
    EXPECT_EQ(machine.state(), Machine::DOWNLOADING_FIRMWARE);
    EXPECT_EQ(downloader->starts, 1);
    EXPECT_EQ(refusals(log), QStringList());
}

// Screenshot mode fills the pages with sample versions, which may be those of
// firmware in the catalog: no control on those pages starts an installation,
// and the pictures stay as they were.
TEST_F(MainWindowActionsTest, InScreenshotModeNoControlStartsAnInstallation)
{
    // The sample versions of the pictures (3.7.1 offered, 3.6.2 and 3.5.4 to
    // restore), all real firmware for the connected system.
    offer(appVersions(3, 7, 1));
    offer(appVersions(3, 6, 2));
    offer(appVersions(3, 5, 4));
    open();
    window->setScreenshotMode(true);
    auto *list = child<QComboBox>("restorePageComboBox");

    const struct
    {
        const char *page;
        const char *control;
        int entry; // of the restore list, -1 for none
    } rows[] = {{"pageUpdatesAvailable", "updatesAvailPageInstallButton", -1},
                {"pageDownloadUpdateAvailable", "dlAvailPageDlAndInstallButtonLabel", -1},
                {"pageRestoreAPreviousVersion", "restorePageGoButtonLabel", 0},
                {"pageRestoreAPreviousVersion", "restorePageGoButtonLabel", 1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.control);
        // The system waits for a choice, and a language change has put the
        // demonstration values on every page.
        machine.abort();
        machine.start();
        plug(appVersions(1, 0, 0));
        ASSERT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window.get(), &languageChange);
        ASSERT_EQ(list->count(), 2);
        ASSERT_EQ(list->itemText(1), QStringLiteral("3.6.2"));
        const QString goText = text("restorePageGoButtonLabel");

        // The page as its picture shows it.
        pages()->setCurrentWidget(child(row.page));
        if (row.entry >= 0)
            list->setCurrentIndex(row.entry);
        press(row.control);
        machine.tick();
        EXPECT_EQ(Machine::stateName(machine.state()).toStdString(), "AWAIT_FIRMWARE_SELECTION");
        EXPECT_TRUE(extractor->seen.empty());
        EXPECT_EQ(page().toStdString(), row.page);
        EXPECT_EQ(text("restorePageGoButtonLabel"), goText);
    }
}

// A close through close() and one from the window system (the close button of
// the frame): both refused on the installing page only.
TEST_F(MainWindowActionsTest, CloseIsRefusedOnlyWhileInstalling)
{
    offer(appVersions(2, 0, 0));
    open();
    const auto closesBothWays = [this]() -> std::pair<bool, bool> {
        window->show();
        const bool byCall = window->close();
        window->show();
        QCloseEvent fromWindowSystem;
        QCoreApplication::sendEvent(window->windowHandle(), &fromWindowSystem);
        const bool bySystem = fromWindowSystem.isAccepted() && !window->isVisible();
        return {byCall, bySystem};
    };

    EXPECT_EQ(closesBothWays(), std::make_pair(true, true)) << "searching";
    plug(appVersions(1, 0, 0));
    EXPECT_EQ(closesBothWays(), std::make_pair(true, true)) << "update offered";
    press("updatesAvailPageInstallButton");
    EXPECT_EQ(closesBothWays(), std::make_pair(true, true)) << "extracting";
    machine.tick();
    ASSERT_EQ(page(), QStringLiteral("pageInstalling"));
    EXPECT_EQ(closesBothWays(), std::make_pair(false, false)) << "installing";
    EXPECT_TRUE(window->isVisible());
    emit updater->finished(UpdaterStatus::INCOMPLETE);
    EXPECT_EQ(closesBothWays(), std::make_pair(false, false)) << "continuing an incomplete update";
    emit updater->finished(UpdaterStatus::FAILED);
    ASSERT_EQ(page(), QStringLiteral("pageInstallationFailed"));
    EXPECT_EQ(closesBothWays(), std::make_pair(true, true)) << "failed";
}

TEST_F(MainWindowActionsTest, QuitButtonsCloseTheWindow)
{
    offer(appVersions(2, 0, 0));
    open();
    window->show();
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(page(), QStringLiteral("pageUpdatesAvailable"));
    press("updatesAvailPageQuitButton");
    EXPECT_FALSE(window->isVisible());

    window->show();
    press("updatesAvailPageInstallButton");
    machine.tick();
    emit updater->finished(UpdaterStatus::SUCCESS);
    ASSERT_EQ(page(), QStringLiteral("pageInstallationComplete"));
    press("installCompletePageQuitButton");
    EXPECT_FALSE(window->isVisible());
}

} // namespace
} // namespace fwup
