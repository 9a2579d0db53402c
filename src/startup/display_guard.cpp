/*
 * While the application object is being built, installs a handler that turns the toolkit's fatal
 * message into an explanation and exit status 2, and passes every other message on. The previous
 * handler is kept in the guard, to be restored, and in a file-level variable that the free handler
 * function can reach.
 */
#include "startup/display_guard.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace fwup {
namespace {

QtMessageHandler previousHandler = nullptr;

void guardHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A non-fatal message goes to the previous handler, or is formatted and written to standard
    // error when there was none.
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
        return;
    }
    // The platform integration could not be loaded or connected.
    std::fprintf(stderr,
                 "Quenlar Update Utility cannot open a display: %s\n"
                 "Start it from a desktop session (DISPLAY or WAYLAND_DISPLAY set), or without a "
                 "display with QT_QPA_PLATFORM=offscreen.\n",
                 message.toLocal8Bit().constData());
    std::fflush(stderr);
    // _Exit ends the process at once, without exit handlers or static destructors, so the abort
    // that follows a fatal message is never reached.
    std::_Exit(DisplayGuard::kNoDisplayExitStatus);
}

} // namespace

DisplayGuard::DisplayGuard() : previous_(qInstallMessageHandler(guardHandler))
{
    previousHandler = previous_;
}

DisplayGuard::~DisplayGuard()
{
    qInstallMessageHandler(previous_);
    previousHandler = nullptr;
}

} // namespace fwup
