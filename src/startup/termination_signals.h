#pragma once

#include <QObject>

class QSocketNotifier;

namespace fwup {

// Turns SIGINT, SIGTERM and SIGHUP into an orderly quit of the event loop, so
// that Ctrl+C in a terminal or a plain kill ends the program like closing its
// window: the clean shut-down is recorded and the settings are written. The
// signal handler only writes a byte to a socket pair; the quit happens on the
// GUI thread. Only one instance may live at a time.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the socket pair or the handlers could not be set up; the
    // signals then keep their default action.
    bool isActive() const { return notifier_ != nullptr; }

private:
    void onSignalled();

    QSocketNotifier *notifier_ = nullptr;
};

} // namespace fwup
