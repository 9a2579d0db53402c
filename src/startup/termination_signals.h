#pragma once

#include "app/firmware_update_state_machine.h"

#include <QObject>
#include <QPointer>

class QSocketNotifier;

namespace fwup {

// Turns SIGINT, SIGTERM and SIGHUP into an orderly quit of the event loop, so
// that Ctrl+C in a terminal or a plain kill ends the program like closing its
// window: the clean shut-down is recorded and the settings are written. A
// signal that arrives while firmware is being installed is held until the
// installation has ended. A signal that was ignored when the program started
// (SIGHUP under nohup) stays ignored. The signal handler only writes a byte to
// a socket pair and never blocks; the quit happens on the GUI thread, where the
// signals that came since the last look count as one request. On destruction
// each signal gets back the action it had before. Only one instance may live
// at a time.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the socket pair could not be set up; the signals then keep
    // the actions they had.
    bool isActive() const { return notifier_ != nullptr; }

    // From now on a signal that arrives while machine installs firmware does
    // not quit at once: the window refuses to close then (which would cancel
    // the quit), and the device must not be left half written. The quit
    // follows once the installation has ended, in success or failure. machine
    // is not owned and may be destroyed first.
    void holdWhileInstalling(const FirmwareUpdateStateMachine *machine);

private:
    void onSignalled();
    void onStateChanged(FirmwareUpdateStateMachine::State state);
    bool installing() const;

    QSocketNotifier *notifier_ = nullptr;
    QPointer<const FirmwareUpdateStateMachine> machine_;
    // A signal came during an installation; the quit waits for its end.
    bool quitHeld_ = false;
};

// Ignores SIGPIPE for the rest of the process's life: a write to a closed
// standard output or error (a pipe whose reader has ended, as in
// "quenlar-update-utility | head -1") then fails with EPIPE instead of killing
// the program. Called first thing at start-up, before anything is written.
void ignoreBrokenPipes();

} // namespace fwup
