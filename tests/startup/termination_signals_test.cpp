// Termination signals raised on this process and taken through their real
// path (handler, socket pair, event loop) while the program's window and state
// machine run an update of a simulated QY26: the Brund family registered from
// the TEST-ONLY secrets of the program's settings file (the updaters' waits
// scaled down), a shipped package in the catalog, and the event loop run and
// ended as the program runs and ends it. The program itself links the real
// hidapi, which no simulated accessory can reach, so this runs in-process.

#include "startup/termination_signals.h"

#include "app/message_handler.h"
#include "app/state_machine_fixture.h"
#include "startup/q_main.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/process_events_until.h"
#include "ui/brund_window_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include <unistd.h>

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

// Sets the action of a signal for the scope and puts the one before back.
// A test that raises SIGINT or SIGHUP sets it to its default first: a shell or
// CI may start the tests with it ignored, and the program keeps it so.
class ScopedSignalAction
{
public:
    ScopedSignalAction(int signalNumber, void (*handler)(int), int flags = 0) : signalNumber_(signalNumber)
    {
        struct sigaction action = {};
        action.sa_handler = handler;
        action.sa_flags = flags;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, &previous_);
    }
    ~ScopedSignalAction() { ::sigaction(signalNumber_, &previous_, nullptr); }
    ScopedSignalAction(const ScopedSignalAction &) = delete;
    ScopedSignalAction &operator=(const ScopedSignalAction &) = delete;

private:
    int signalNumber_;
    struct sigaction previous_ = {};
};

// Standard output (fd 1) is a pipe whose reader has ended, as when the reader
// of "quenlar-update-utility | tee run.log" took the same Ctrl+C, and the
// program's own message handler writes to a log file and to standard output
// as start-up sets it up. SIGPIPE is at its default meanwhile: a write to the
// pipe kills the process unless something ignores it. Everything is put back
// at the end, fd 1 before SIGPIPE.
class ProgramLoggingIntoClosedOutput
{
public:
    explicit ProgramLoggingIntoClosedOutput(const QString &logPath) : brokenPipes_(SIGPIPE, SIG_DFL)
    {
        std::fflush(stdout);
        savedOutput_ = ::dup(STDOUT_FILENO);
        int ends[2] = {-1, -1};
        if (savedOutput_ >= 0 && ::pipe(ends) == 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[0]);
            ::close(ends[1]);
        }
        standardOutput_.open(stdout, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
        logFile_.setFileName(logPath);
        logFile_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
        fwup::setMessageTargets(&logFile_, &standardOutput_);
        previousHandler_ = qInstallMessageHandler(fwup::messageHandler);
    }

    ~ProgramLoggingIntoClosedOutput()
    {
        qInstallMessageHandler(previousHandler_);
        fwup::setMessageTargets(nullptr, nullptr);
        standardOutput_.close();
        logFile_.close();
        if (savedOutput_ < 0)
            return;
        // What the closed pipe refused is dropped with it.
        std::fflush(stdout);
        std::clearerr(stdout);
        ::dup2(savedOutput_, STDOUT_FILENO);
        ::close(savedOutput_);
    }

    ProgramLoggingIntoClosedOutput(const ProgramLoggingIntoClosedOutput &) = delete;
    ProgramLoggingIntoClosedOutput &operator=(const ProgramLoggingIntoClosedOutput &) = delete;

    bool isSetUp() const { return savedOutput_ >= 0 && standardOutput_.isOpen() && logFile_.isOpen(); }

private:
    ScopedSignalAction brokenPipes_;
    int savedOutput_ = -1;
    QFile standardOutput_;
    QFile logFile_;
    QtMessageHandler previousHandler_ = nullptr;
};

struct SignalCase
{
    const char *name;
    int signalNumber;
    // INSTALL is pressed and the signal raised on the installing page.
    bool install;
    // After its restart the accessory runs the new version (else its old one,
    // which fails the installation).
    bool installSucceeds;
    Machine::State endState;
    const char *endPage;
    // From the first signal until the event loop has ended, standard output is
    // a pipe without a reader and the program's own message handler logs.
    bool closedStandardOutput = false;
    // Each time, the signal is raised this often before the event loop reads.
    int burst = 1;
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
    const QString logPath = dataFolder() + QStringLiteral("/log_0");
    std::optional<ProgramLoggingIntoClosedOutput> closedOutput;
    // The warnings logged since the capture or the program's log file began.
    const auto warnings = [&] {
        if (!c.closedStandardOutput)
            return log.lines(QtWarningMsg);
        QStringList lines = QString::fromLatin1(readWholeFile(logPath)).split(u'\n');
        return lines.filter(QStringLiteral("] W - "));
    };

    const ScopedSignalAction signalAtDefault(c.signalNumber, SIG_DFL);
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
                for (int i = 0; i < c.burst; ++i)
                    ::raise(c.signalNumber);
            }
        });
    } else {
        ASSERT_EQ(page(), QStringLiteral("pagePleaseConnect"));
    }
    if (c.closedStandardOutput) {
        closedOutput.emplace(logPath);
        ASSERT_TRUE(closedOutput->isSetUp());
        // As the program does first thing.
        fwup::ignoreBrokenPipes();
    }
    for (int i = 0; i < c.burst; ++i)
        ASSERT_EQ(::raise(c.signalNumber), 0);

    const int result = runUntilQuit(*settings);
    closedOutput.reset();
    EXPECT_EQ(result, 0) << warnings().join(u'\n').toStdString();

    EXPECT_EQ(Machine::stateName(machine->state()).toStdString(), Machine::stateName(c.endState).toStdString());
    EXPECT_EQ(page(), QLatin1String(c.endPage));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(settings->value(QStringLiteral("clean_shutdown")).toBool());
    EXPECT_EQ(settings->value(QStringLiteral("window_geometry")).toByteArray(), window->saveGeometry());
    if (!c.install) {
        EXPECT_FALSE(log.contains(kHeldLine));
        return;
    }
    // Each signal (or burst of them) during the installation is held, and said
    // so in the log file.
    EXPECT_TRUE(secondRaised);
    EXPECT_EQ(warnings().filter(kHeldLine).size(), 2) << warnings().join(u'\n').toStdString();
    EXPECT_EQ(accessory->restarts(), 1);
    if (c.installSucceeds)
        expectInstalled(*accessory, shipped);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminationSignalsTest,
    ::testing::Values(
        SignalCase{"WhileSearching", SIGTERM, false, false, Machine::SEARCHING_FOR_DETECTOR, "pagePleaseConnect"},
        SignalCase{"WhileAnInstallationThatSucceeds", SIGTERM, true, true, Machine::SUCCEEDED,
                   "pageInstallationComplete"},
        SignalCase{"WhileAnInstallationThatFails", SIGTERM, true, false, Machine::FAILED, "pageInstallationFailed"},
        SignalCase{"InBurstsWhileAnInstallation", SIGTERM, true, true, Machine::SUCCEEDED, "pageInstallationComplete",
                   false, 3},
        // Ctrl+C in "quenlar-update-utility | tee run.log" ends tee too.
        SignalCase{"CtrlCWhileAnInstallationWritesToAClosedPipe", SIGINT, true, true, Machine::SUCCEEDED,
                   "pageInstallationComplete", true}),
    [](const ::testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.name); });

// Records the machine's state (an empty name without a machine) at every quit
// the application is asked for, and keeps the event loop running so that the
// test can go on.
class QuitRecorder : public QObject
{
public:
    explicit QuitRecorder(const Machine *machine = nullptr) : machine_(machine)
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
        states.append(machine_ ? Machine::stateName(machine_->state()) : QString());
        return true;
    }

private:
    const Machine *machine_;
};

// The application's event loop until something quits it or the run limit does.
int execWithinRunLimit()
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(kStuckExitCode); });
    limit.start(kRunLimitMs);
    return QCoreApplication::exec();
}

// Runs steps inside the application's event loop, as the program's signals
// arrive, and ends the loop after them.
void insideEventLoop(const std::function<void()> &steps)
{
    QTimer::singleShot(0, [&steps] {
        steps();
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(execWithinRunLimit(), 0);
}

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
        QuitRecorder recorder(&machine);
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

// Far more signals than the socket holds unread.
constexpr int kManySignals = 2000;

TEST(UnreadSignalsTest, ManyNeitherBlockTheHandlerNorChangeErrnoAndStillQuit)
{
    fwup::TerminationSignals quitOnSignals;
    ASSERT_TRUE(quitOnSignals.isActive());

    // raise() runs the handler on the raising thread; this one reads nothing
    // meanwhile, as a busy event loop would.
    std::promise<void> allRaised;
    std::future<void> raised = allRaised.get_future();
    std::thread raiser([&allRaised] {
        for (int i = 0; i < kManySignals; ++i)
            ::raise(SIGTERM);
        allRaised.set_value();
    });
    const bool raisedInTime = raised.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(raisedInTime) << "the handler blocked on the full socket";
    if (!raisedInTime) {
        // The event loop empties the socket so that the raiser can end.
        processEventsUntil(
            [&raised] { return raised.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kRunLimitMs);
    }
    raiser.join();

    // The socket is full: the handler's write fails, and errno is left alone.
    errno = ERANGE;
    ASSERT_EQ(::raise(SIGTERM), 0);
    const int errnoAfterwards = errno;
    EXPECT_EQ(errnoAfterwards, ERANGE) << std::strerror(errnoAfterwards);

    // The signals still arrive: the event loop, run once, quits.
    EXPECT_EQ(execWithinRunLimit(), 0);
}

// A handler of the test's own, the action a starter may have left.
void startersHandler(int) {}

struct InheritedAction
{
    const char *name;
    int signalNumber;
    void (*handler)(int);
    int flags;
    // The signal quits the program.
    bool quits;
};

void PrintTo(const InheritedAction &c, std::ostream *os)
{
    *os << c.name;
}

class InheritedSignalActionTest : public ::testing::TestWithParam<InheritedAction>
{
};

TEST_P(InheritedSignalActionTest, AnIgnoredSignalStaysIgnoredAndEachActionIsPutBack)
{
    const InheritedAction &c = GetParam();
    const ScopedSignalAction inherited(c.signalNumber, c.handler, c.flags);
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(c.signalNumber, nullptr, &before), 0);

    QStringList quits;
    {
        fwup::TerminationSignals quitOnSignals;
        ASSERT_TRUE(quitOnSignals.isActive());
        insideEventLoop([&] {
            QuitRecorder recorder;
            // Raised on this thread, the signal is handled before raise returns;
            // one pass of the loop reads what the handler wrote.
            ASSERT_EQ(::raise(c.signalNumber), 0);
            QCoreApplication::processEvents();
            quits = recorder.states;
        });
    }
    EXPECT_EQ(quits.size(), c.quits ? 1 : 0);

    struct sigaction after = {};
    ASSERT_EQ(::sigaction(c.signalNumber, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_EQ(after.sa_flags, before.sa_flags);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InheritedSignalActionTest,
    ::testing::Values(
        // nohup
        InheritedAction{"HangUpIgnored", SIGHUP, SIG_IGN, 0, false},
        InheritedAction{"HangUpCaught", SIGHUP, startersHandler, SA_RESTART | SA_NODEFER, true},
        InheritedAction{"HangUpAtItsDefault", SIGHUP, SIG_DFL, 0, true},
        // A background job of a shell without job control.
        InheritedAction{"InterruptIgnored", SIGINT, SIG_IGN, 0, false},
        InheritedAction{"InterruptCaught", SIGINT, startersHandler, SA_RESTART | SA_NODEFER, true},
        InheritedAction{"InterruptAtItsDefault", SIGINT, SIG_DFL, 0, true}),
    [](const ::testing::TestParamInfo<InheritedAction> &info) { return std::string(info.param.name); });

} // namespace
