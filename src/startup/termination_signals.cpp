#include "startup/termination_signals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace fwup {
namespace {

constexpr std::array<int, 3> kQuitSignals{SIGINT, SIGTERM, SIGHUP};

// [0] is written by the handler, [1] read on the GUI thread.
int signalSockets[2] = {-1, -1};

// Each signal's action from before the handler was installed, and whether it
// was replaced (a signal ignored from the start keeps its action).
std::array<struct sigaction, kQuitSignals.size()> previousActions{};
std::array<bool, kQuitSignals.size()> replaced{};

void onQuitSignal(int)
{
    // The interrupted code may be about to read errno.
    const int savedErrno = errno;
    const char byte = 1;
    // The socket does not block: when it is full the byte is dropped, and the
    // unread ones already wake the event loop.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, sizeof byte);
    errno = savedErrno;
}

} // namespace

void ignoreBrokenPipes()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    notifier_ = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::onSignalled);

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        replaced[i] = false;
        // Ignored when the program was started (SIGHUP under nohup, SIGINT for a
        // background job of a shell without job control): the starter meant it.
        if (::sigaction(kQuitSignals[i], nullptr, &previousActions[i]) != 0 ||
            previousActions[i].sa_handler == SIG_IGN)
            continue;
        replaced[i] = ::sigaction(kQuitSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // Before the sockets close: no handler may write to them afterwards.
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        if (replaced[i])
            ::sigaction(kQuitSignals[i], &previousActions[i], nullptr);
        replaced[i] = false;
    }
    delete notifier_;
    notifier_ = nullptr;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void TerminationSignals::holdWhileInstalling(const FirmwareUpdateStateMachine *machine)
{
    if (machine_)
        disconnect(machine_, nullptr, this, nullptr);
    machine_ = machine;
    if (machine)
        connect(machine, &FirmwareUpdateStateMachine::stateChanged, this, &TerminationSignals::onStateChanged);
}

void TerminationSignals::onSignalled()
{
    // Every byte that is there: a burst of signals is one request.
    char bytes[256];
    for (;;) {
        const ssize_t read = ::read(signalSockets[1], bytes, sizeof bytes);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
    }
    if (installing()) {
        // Logged as a warning: the message handler drops debug lines.
        qWarning() << "Termination requested while installing; the program will quit when the installation ends";
        quitHeld_ = true;
        return;
    }
    QCoreApplication::quit();
}

void TerminationSignals::onStateChanged(FirmwareUpdateStateMachine::State)
{
    if (!quitHeld_ || installing())
        return;
    quitHeld_ = false;
    qWarning() << "The installation has ended; quitting as requested";
    // Once the machine's step that ended the installation has returned.
    QTimer::singleShot(0, this, [] { QCoreApplication::quit(); });
}

bool TerminationSignals::installing() const
{
    if (!machine_)
        return false;
    // The states of the installing page; an incomplete update goes on as the
    // same installation.
    const FirmwareUpdateStateMachine::State state = machine_->state();
    return state == FirmwareUpdateStateMachine::INSTALLING_FIRMWARE ||
           state == FirmwareUpdateStateMachine::CONTINUING_INCOMPLETE_UPDATE;
}

} // namespace fwup
