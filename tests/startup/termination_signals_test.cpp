// Termination signals raised on this process and taken through their real
// path (handler, socket pair, event loop) while the program's window and state
// machine run an update of a simulated QY26: the Brund family registered from
// the TEST-ONLY secrets of the program's settings file (the updaters' waits
// scaled down), a shipped package in the catalog, and the event loop run and
// ended as the program runs and ends it. The program itself links the real
// hidapi, which no simulated accessory can reach, so this runs in-process.

#include "startup/termination_signals.h"

#include "app/state_machine_fixture.h"
#include "startup/q_main.h"
#include "support/process_events_until.h"
#include "support/log_capture.h"
#include "ui/brund_window_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <ostream>

namespace {

using namespace quu::test;
using Machine = fwup::FirmwareUpdateStateMachine;

// Generous: a whole update takes about a second.
constexpr int kRunLimitMs = 20000;
// What the event loop returns when the run limit ended it: the quit was lost.
constexpr int kStuckExitCode = 99;
// The second signal comes once the installation is this far.
constexpr int kSecondSignalPercent = 50;

const QString kHeldLine =
    QStringLiteral("Termination requested while installing; the program will quit when the installation ends");

struct SignalCase
{
    const char *name;
    // INSTALL is pressed and the signal raised on the installing page.
    bool install;
    // After its restart the accessory runs the new version (else its old one,
    // which fails the installation).
    bool installSucceeds;
    Machine::State endState;
    const char *endPage;
};

void PrintTo(const SignalCase &c, std::ostream *os)
{
    *os << c.name;
}

class TerminationSignalsTest : public BrundWindowFixture, public ::testing::WithParamInterface<SignalCase>
{
protected:
    // The event loop as the program runs it, until something quits it or the
    // run limit does.
    int runUntilQuit(QSettings &settings) const
    {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(kStuckExitCode); });
        limit.start(kRunLimitMs);
        return fwup::runUntilQuit(settings, *window);
    }
};

TEST_P(TerminationSignalsTest, AnInstallationRunsToItsEndAndThenTheProgramQuitsCleanly)
{
    const SignalCase &c = GetParam();
    fwup::registerBrundFamily(QDir(dataFolder()), true, fastComponentUpdaterTimings());
    const BrundPackage shipped;
    shipPackage(shipped, QStringLiteral("qy26.qyb"));
    std::shared_ptr<SimulatedBrundAccessory> accessory;
    if (c.install) {
        SimulatedBrundAccessory::RestartScript restart;
        if (c.installSucceeds)
            restart.softwareVersion = std::array<std::uint8_t, 3>{3, 7, 1};
        accessory = plugInQy26(restart);
    }
    const std::unique_ptr<QSettings> settings = fwup::openProgramSettings();
    settings->setValue(QStringLiteral("clean_shutdown"), false);
    LogCapture log;

    fwup::TerminationSignals quitOnSignals;
    ASSERT_TRUE(quitOnSignals.isActive());
    makeWindow();
    quitOnSignals.holdWhileInstalling(machine.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    bool secondRaised = false;
    if (c.install) {
        ASSERT_TRUE(waitForPage(QStringLiteral("pageUpdatesAvailable"))) << log.joined().toStdString();
        press("updatesAvailPageInstallButton");
        ASSERT_TRUE(waitForPage(QStringLiteral("pageInstalling"))) << log.joined().toStdString();
        QObject::connect(machine.get(), &Machine::installProgress, window.get(), [&](bool determinate, int percent) {
            if (determinate && percent >= kSecondSignalPercent && !secondRaised) {
                secondRaised = true;
                ::raise(SIGTERM);
            }
        });
    } else {
        ASSERT_EQ(page(), QStringLiteral("pagePleaseConnect"));
    }
    ASSERT_EQ(::raise(SIGTERM), 0);

    EXPECT_EQ(runUntilQuit(*settings), 0) << log.joined().toStdString();

    EXPECT_EQ(Machine::stateName(machine->state()).toStdString(), Machine::stateName(c.endState).toStdString());
    EXPECT_EQ(page(), QLatin1String(c.endPage));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(settings->value(QStringLiteral("clean_shutdown")).toBool());
    EXPECT_EQ(settings->value(QStringLiteral("window_geometry")).toByteArray(), window->saveGeometry());
    if (!c.install) {
        EXPECT_FALSE(log.contains(kHeldLine));
        return;
    }
    // Each signal during the installation is held, and said so in the log file.
    EXPECT_TRUE(secondRaised);
    EXPECT_EQ(log.lines(QtWarningMsg).filter(kHeldLine).size(), 2) << log.joined().toStdString();
    EXPECT_EQ(accessory->restarts(), 1);
    if (c.installSucceeds)
        expectInstalled(*accessory, shipped);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminationSignalsTest,
    ::testing::Values(
        SignalCase{"WhileSearching", false, false, Machine::SEARCHING_FOR_DETECTOR, "pagePleaseConnect"},
        SignalCase{"WhileAnInstallationThatSucceeds", true, true, Machine::SUCCEEDED, "pageInstallationComplete"},
        SignalCase{"WhileAnInstallationThatFails", true, false, Machine::FAILED, "pageInstallationFailed"}),
    [](const ::testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.name); });

// Records the machine's state at every quit the application is asked for,
// and keeps the event loop running so that the test can go on.
class QuitRecorder : public QObject
{
public:
    explicit QuitRecorder(const Machine &machine) : machine_(machine)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QuitRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }

    QStringList states;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit)
            return false;
        states.append(Machine::stateName(machine_.state()));
        return true;
    }

private:
    const Machine &machine_;
};

using HeldQuitTest = StateMachineTest;

// An incomplete update is found again, extracted and installed once more; a
// signal held during its first part quits only after the last part ends.
TEST_F(HeldQuitTest, AnIncompleteUpdateGoingOnIsStillTheSameInstallation)
{
    LogCapture log;
    fwup::TerminationSignals quitOnSignals;
    ASSERT_TRUE(quitOnSignals.isActive());
    quitOnSignals.holdWhileInstalling(&machine);
    installLatest();

    QStringList quitStates;
    QTimer::singleShot(0, [&] {
        QuitRecorder recorder(machine);
        ::raise(SIGTERM);
        EXPECT_TRUE(processEventsUntil([&] { return log.contains(kHeldLine); })) << log.joined().toStdString();

        emit updater->finished(fwup::UpdaterStatus::INCOMPLETE);
        addSystem(QString::fromLatin1(kSecondLocation), QString::fromLatin1(kSerial));
        plug({QString::fromLatin1(kSecondLocation)});
        machine.tick();
        EXPECT_EQ(machine.state(), Machine::INSTALLING_FIRMWARE);
        // Long enough for a quit posted on the way to be asked for.
        processEventsUntil([&] { return !recorder.states.isEmpty(); }, 100);
        EXPECT_TRUE(recorder.states.isEmpty()) << recorder.states.join(u' ').toStdString();

        emit updater->finished(fwup::UpdaterStatus::SUCCESS);
        EXPECT_TRUE(processEventsUntil([&] { return !recorder.states.isEmpty(); }));
        quitStates = recorder.states;
        QCoreApplication::exit(0);
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(kStuckExitCode); });
    limit.start(kRunLimitMs);
    EXPECT_EQ(QCoreApplication::exec(), 0);

    EXPECT_EQ(quitStates, QStringList{QStringLiteral("SUCCEEDED")});
}

} // namespace
