#pragma once

#include <QStringList>

class QSettings;
class QWidget;

namespace fwup {

// The command-line option that starts the marketing screenshot cycle.
constexpr const char *kScreenshotOption = "--ss-for-marketing";

// Whether one of arguments is exactly the screenshot option (case-sensitive).
bool hasScreenshotOption(const QStringList &arguments);

// Runs the event loop until the program quits, then records in settings that
// the run ended cleanly, and the window's geometry. Returns the loop's result.
int runUntilQuit(QSettings &settings, const QWidget &window);

// The program: start-up, the event loop and shut-down. Returns the event loop's
// result. Exits at once with a message on standard error when no display can be
// opened (see DisplayGuard).
int qMain(int argc, char *argv[]);

} // namespace fwup
