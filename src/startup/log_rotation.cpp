/*
 * Rotates the run's log over kLogFileCount numbered files. When the clean-shutdown marker reads
 * false, the previous run's log is first copied to the crash log. Both the chosen number and the
 * chosen path are stored in the settings for the next start.
 */
#include "startup/log_rotation.h"

#include <QFile>
#include <QSettings>

namespace fwup {
namespace {

const QString kCleanShutdownKey = QStringLiteral("clean_shutdown");
const QString kLastLogFilePathKey = QStringLiteral("last_log_file_path");
const QString kLogFileNumberKey = QStringLiteral("log_file_number");

} // namespace

int nextLogFileNumber(const QVariant &storedNumber)
{
    // An absent value counts as kLogFileCount, and the range check turns that into 0, so a first
    // run writes log_0.
    const int previous = storedNumber.isValid() ? storedNumber.toInt() : kLogFileCount;
    // Checked before adding: a stored number near the integer limit must not overflow.
    if (previous < 0 || previous >= kLogFileCount - 1)
        return 0;
    return previous + 1;
}

bool keepCrashLog(const QString &lastLogPath, const QString &dataFolder)
{
    if (lastLogPath.isEmpty())
        return false;
    // QFile::copy never replaces an existing file.
    return QFile::copy(lastLogPath, dataFolder + QLatin1Char('/') + QLatin1String(kCrashLogName));
}

QString chooseRunLogFile(QSettings &settings, const QString &dataFolder)
{
    // A missing marker reads as true, so a first start keeps no crash log.
    if (!settings.value(kCleanShutdownKey, true).toBool())
        keepCrashLog(settings.value(kLastLogFilePathKey).toString(), dataFolder);

    const int number = nextLogFileNumber(settings.value(kLogFileNumberKey));
    // Stored before the log is opened, so the next start moves on to the following file even if
    // this run crashes.
    settings.setValue(kLogFileNumberKey, number);
    const QString path = QStringLiteral("%1/log_%2").arg(dataFolder, QString::number(number));
    settings.setValue(kLastLogFilePathKey, path);
    return path;
}

} // namespace fwup
