#pragma once

#include <QString>
#include <QVariant>

class QSettings;

namespace fwup {

// The run's log goes to one of kLogFileCount files "log_0" ... "log_4" in the
// data folder, taken in turn; a run that did not shut down cleanly leaves its
// log to be kept as "last_crash.log" by the next start.
constexpr int kLogFileCount = 5;
constexpr const char *kCrashLogName = "last_crash.log";

// The number of this run's log file after the stored number of the previous
// run: one more, wrapping to 0. An absent setting counts as the last number, a
// text that is no number as 0; a number outside 0 to 4 (a hand-edited file)
// starts again at 0.
int nextLogFileNumber(const QVariant &storedNumber);

// Copies the file at lastLogPath to "last_crash.log" in dataFolder. An existing
// crash log is never replaced. False, without any report, when nothing was copied.
bool keepCrashLog(const QString &lastLogPath, const QString &dataFolder);

// The log set-up of a start on settings: keeps the previous run's log as the crash
// log when "clean_shutdown" reads false, chooses and stores this run's number
// ("log_file_number") and path ("last_log_file_path"), and returns that path,
// "<dataFolder>/log_<number>". dataFolder is absolute.
QString chooseRunLogFile(QSettings &settings, const QString &dataFolder);

} // namespace fwup
