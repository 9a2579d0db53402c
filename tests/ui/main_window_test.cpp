/*
 * Checks a MainWindow built over a firmware update state machine and a fake catalog: the
 * constructor starts the machine and the window's timer ticks it, the window is the custom event
 * dispatcher's receiver only while it lives, a flag label opens a language menu that emits the
 * picked code, and screenshot mode writes one picture per page. Each test gets new fixture
 * members, with the window made in SetUp once the machine exists.
 */
#include "ui/main_window.h"

#include "app/firmware_update_state_machine.h"
#include "support/app/state_machine_fakes.h"
#include "support/registry_guard.h"
#include "ui/custom_event_dispatcher.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace fwup {
namespace {

// 48 by 32 like the shipped flags, and one colour throughout, so any single pixel shows which flag
// a label holds.
QPixmap solidFlag(Qt::GlobalColor colour)
{
    QPixmap flag(48, 32);
    flag.fill(colour);
    return flag;
}

// A window on a machine whose registries are empty, so its first tick fails
// the search with "System Error". The catalog holds nothing; the window only
// hands it on.
class MainWindowTest : public ::testing::Test
{
protected:
    quu::test::RegistryGuard registries;
    quu::test::FakeCatalog catalog;
    // The machine keeps a pointer to the catalog, so the catalog is declared first to be built
    // before it and destroyed after it.
    FirmwareUpdateStateMachine machine{&catalog};
    // Declared last so it is destroyed first, before the machine and catalog it was given.
    std::unique_ptr<MainWindow> window;

    void SetUp() override { window = std::make_unique<MainWindow>(&machine, &catalog); }

    // Finds a child by object name; a missing label gives null, and only the flag test checks for
    // that.
    QLabel *label(const char *name) const { return window->findChild<QLabel *>(QLatin1String(name)); }
};

TEST_F(MainWindowTest, StartsTheMachineAndTicksIt)
{
    // No wait first: the constructor alone has already moved the machine into the search.
    EXPECT_EQ(machine.state(), FirmwareUpdateStateMachine::SEARCHING_FOR_DETECTOR);
    EXPECT_EQ(label("statusLabel")->text(), QStringLiteral("Searching For Detector"));

    // The only wait on the clock: one tick of the window's own timer.
    QSignalSpy changes(&machine, &FirmwareUpdateStateMachine::stateChanged);
    // Allows ten tick intervals for the first stateChanged, so a slow event loop does not fail the
    // test.
    ASSERT_TRUE(changes.wait(10 * MainWindow::kTickIntervalMs));
    EXPECT_EQ(machine.state(), FirmwareUpdateStateMachine::FAILED);
    EXPECT_EQ(label("statusLabel")->text(), QStringLiteral("Failed"));
}

TEST_F(MainWindowTest, ReceivesEveryEventUnderKeyOneWhileItLives)
{
    EXPECT_EQ(CustomEventDispatcher::instance()->receiver(MainWindow::kDispatcherKey), window.get());
    // Destroying the window takes it off the dispatcher, leaving no receiver under its key.
    window.reset();
    EXPECT_EQ(CustomEventDispatcher::instance()->receiver(MainWindow::kDispatcherKey), nullptr);
}

TEST_F(MainWindowTest, FlagLabelAppearsWithTheFirstLanguage)
{
    window->show();
    QLabel *flag = label("languageLabel");
    ASSERT_NE(flag, nullptr);
    // Hidden while the window is shown but no language has been added.
    EXPECT_FALSE(flag->isVisible());

    window->addLanguage(QStringLiteral("en"), QStringLiteral("English"), solidFlag(Qt::blue));
    window->addLanguage(QStringLiteral("de"), QStringLiteral("Deutsch"), solidFlag(Qt::black));
    EXPECT_TRUE(flag->isVisible());
    // Languages stay in the order they were added.
    ASSERT_EQ(window->languages().size(), 2u);
    EXPECT_EQ(window->languages()[1].code, QStringLiteral("de"));
    EXPECT_EQ(window->languages()[1].nativeName, QStringLiteral("Deutsch"));

    window->setLanguageFlag(solidFlag(Qt::red));
    // setLanguageFlag replaces the label's pixmap; red at (0,0) shows the new one, not the blue
    // first flag.
    EXPECT_EQ(flag->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(MainWindowTest, PickingALanguageInTheMenuAsksForIt)
{
    window->addLanguage(QStringLiteral("en"), QStringLiteral("English"), solidFlag(Qt::blue));
    window->addLanguage(QStringLiteral("ar"), QStringLiteral("Arabic"), solidFlag(Qt::green));
    window->addLanguage(QStringLiteral("de"), QStringLiteral("Deutsch"), solidFlag(Qt::black));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy requests(window.get(), &MainWindow::languageChangeRequested);

    // The menu runs modally; the third row is chosen from the keyboard once it is up.
    QStringList shown;
    // mouseClick does not return until the modal menu closes, so the keys are sent from this zero
    // timer, which runs inside the menu's own event loop. With no row active, the first Down picks
    // row one, so three Downs land on row three, "Deutsch".
    QTimer::singleShot(0, [&shown] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction *action : menu->actions())
            shown << action->text();
        for (int row = 0; row < 3; ++row)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(label("languageLabel"), Qt::LeftButton);

    EXPECT_EQ(shown, (QStringList{QStringLiteral("English"), QStringLiteral("Arabic"), QStringLiteral("Deutsch")}));
    ASSERT_EQ(requests.size(), 1);
    // The signal carries the language code, not the name shown in the menu.
    EXPECT_EQ(requests.at(0).at(0).toString(), QStringLiteral("de"));
}

TEST_F(MainWindowTest, ScreenshotsNameEveryPageWithTwoDigits)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previous = QDir::currentPath();
    // saveScreenshots writes into the current directory, so it is moved to the temporary folder
    // and put back afterwards.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));

    window->setScreenshotMode(true);
    EXPECT_TRUE(window->screenshotMode());
    saveScreenshots("de", window.get());
    QDir::setCurrent(previous);

    // Language code, then the page number in two digits, starting from 00.
    const QFileInfo picture(folder.path() + QStringLiteral("/quu_de_00.png"));
    ASSERT_TRUE(picture.exists());
    const QImage image(picture.filePath());
    EXPECT_EQ(image.size(), window->size());
}

} // namespace
} // namespace fwup
