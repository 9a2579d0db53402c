/*
 * Tests how each run picks its log file and keeps the log of a run that did not shut down cleanly,
 * and where the settings and data folders sit. nextLogFileNumber turns the stored number into the
 * next one. chooseRunLogFile reads clean_shutdown, last_log_file_path and log_file_number from the
 * settings, and may copy the previous log to last_crash.log. It returns the new log path and
 * stores its number and path back. The last tests check how the data location is trimmed to a
 * settings base folder, and which INI file the settings then open.
 */
#include "startup/application_identity.h"
#include "startup/data_location.h"
#include "startup/log_rotation.h"
#include "support/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

namespace fwup {
namespace {

// One row of the table-driven test; name is printed when a row fails.
struct LogNumberCase
{
    const char *name;
    QVariant stored;
    int expected;
};

TEST(LogFileNumber, FollowsTheStoredNumber)
{
    // Numbers run from 0 to 4 and then wrap, so at most five logs exist (log_0 to log_4): 3 gives
    // 4, 4 gives 0. Stored values outside that range, including INT_MAX, restart at 0 instead of
    // being incremented.
    const LogNumberCase cases[] = {
        {"none stored: the first run writes log_0", QVariant(), 0},
        {"4 wraps to 0", QVariant(4), 0},
        {"0 gives 1", QVariant(0), 1},
        {"3 gives 4", QVariant(3), 4},
        {"a stored text number counts", QVariant(QStringLiteral("2")), 3},
        {"text that is no number counts as 0", QVariant(QStringLiteral("abc")), 1},
        {"a number below the range starts again", QVariant(-3), 0},
        {"a number above the range starts again", QVariant(7), 0},
        {"the largest number does not overflow", QVariant(INT_MAX), 0},
    };
    for (const LogNumberCase &c : cases)
        EXPECT_EQ(nextLogFileNumber(c.stored), c.expected) << c.name;
}

// A settings file and a data folder of their own.
class RunLogFileTest : public ::testing::Test
{
protected:
    // Members are initialised in declaration order: dataFolder needs folder's path and crashLog
    // needs dataFolder, so this order must stay.
    QTemporaryDir folder;
    QString dataFolder = folder.path() + QStringLiteral("/data");
    QSettings settings{folder.path() + QStringLiteral("/settings.ini"), QSettings::IniFormat};
    QString crashLog = dataFolder + QStringLiteral("/last_crash.log");

    // ASSERT in SetUp stops the test before any file is written outside a valid temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir().mkpath(dataFolder));
    }

    // What a run that ended without a clean shut-down leaves behind.
    void leaveUncleanRun(const QString &logName, const QByteArray &logContent)
    {
        // Writes the log file and points last_log_file_path at it, as a run that never reached a
        // clean shut-down would.
        quu::test::writeWholeFile(dataFolder + QLatin1Char('/') + logName, logContent);
        settings.setValue(QStringLiteral("clean_shutdown"), false);
        settings.setValue(QStringLiteral("last_log_file_path"), dataFolder + QLatin1Char('/') + logName);
    }
};

TEST_F(RunLogFileTest, FirstStartWritesLogZeroAndKeepsNoCrashLog)
{
    // No stored number gives 0, and with no previous path there is nothing to keep as a crash log.
    const QString path = chooseRunLogFile(settings, dataFolder);

    EXPECT_EQ(path, dataFolder + QStringLiteral("/log_0"));
    EXPECT_EQ(settings.value(QStringLiteral("log_file_number")).toInt(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("last_log_file_path")).toString(), path);
    EXPECT_FALSE(QFile::exists(crashLog));
}

TEST_F(RunLogFileTest, UncleanRunLeavesItsLogAsCrashLog)
{
    settings.setValue(QStringLiteral("log_file_number"), 2);
    leaveUncleanRun(QStringLiteral("log_2"), "the run that crashed\n");

    // Stored number 2 gives log_3, and the unclean log_2 is copied whole into last_crash.log.
    EXPECT_EQ(chooseRunLogFile(settings, dataFolder), dataFolder + QStringLiteral("/log_3"));
    EXPECT_EQ(quu::test::readWholeFile(crashLog), QByteArray("the run that crashed\n"));
}

// The first crash log stays, so a later unclean run does not overwrite it.
TEST_F(RunLogFileTest, ExistingCrashLogIsNeverReplaced)
{
    quu::test::writeWholeFile(crashLog, "the first crash\n");
    leaveUncleanRun(QStringLiteral("log_0"), "a later crash\n");

    chooseRunLogFile(settings, dataFolder);
    EXPECT_EQ(quu::test::readWholeFile(crashLog), QByteArray("the first crash\n"));
}

TEST_F(RunLogFileTest, CleanRunLeavesNoCrashLog)
{
    leaveUncleanRun(QStringLiteral("log_0"), "a clean run\n");
    // Overrides the false flag that leaveUncleanRun stored, so the previous log is not kept.
    settings.setValue(QStringLiteral("clean_shutdown"), true);

    chooseRunLogFile(settings, dataFolder);
    EXPECT_FALSE(QFile::exists(crashLog));
}

TEST_F(RunLogFileTest, MissingPreviousLogIsNoError)
{
    settings.setValue(QStringLiteral("clean_shutdown"), false);
    // An empty path and a path to a file that does not exist both give false, without creating a
    // crash log.
    EXPECT_FALSE(keepCrashLog(QString(), dataFolder));
    EXPECT_FALSE(keepCrashLog(dataFolder + QStringLiteral("/log_4"), dataFolder));
    EXPECT_EQ(chooseRunLogFile(settings, dataFolder), dataFolder + QStringLiteral("/log_0"));
    EXPECT_FALSE(QFile::exists(crashLog));
}

TEST(SettingsBaseFolder, CutsTheOrganisationAndApplicationTail)
{
    const QString org = QStringLiteral("Quenlar");
    const QString app = QStringLiteral("Quenlar Update Utility");
    EXPECT_EQ(settingsBaseFolder(QStringLiteral("/home/u/.local/share/Quenlar/Quenlar Update Utility"), org, app),
              QStringLiteral("/home/u/.local/share"));
    // Case-sensitive, and only the whole tail.
    EXPECT_EQ(settingsBaseFolder(QStringLiteral("/d/quenlar/Quenlar Update Utility"), org, app),
              QStringLiteral("/d/quenlar/Quenlar Update Utility"));
    // A folder that only ends with the organisation name does not count; the tail must match whole
    // folder names.
    EXPECT_EQ(settingsBaseFolder(QStringLiteral("/d/XQuenlar/Quenlar Update Utility"), org, app),
              QStringLiteral("/d/XQuenlar/Quenlar Update Utility"));
    EXPECT_EQ(settingsBaseFolder(QStringLiteral("/d/Other"), org, app), QStringLiteral("/d/Other"));
}

TEST(DataLocation, SettingsAndDataLandBelowXdgDataHome)
{
    // Application and organisation names are process-wide, so they are restored at the end for the
    // other tests.
    const QString previousName = QCoreApplication::applicationName();
    const QString previousOrganisation = QCoreApplication::organizationName();
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisationName));

    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString location = applicationDataLocation();
    EXPECT_EQ(location, dataHome + QStringLiteral("/Quenlar/Quenlar Update Utility"));

    keepSettingsBelow(settingsBaseFolder(location, QCoreApplication::organizationName(),
                                         QCoreApplication::applicationName()));
    // The settings file sits in the organisation folder below XDG_DATA_HOME, next to the
    // application's data folder rather than inside it.
    EXPECT_EQ(openSettings()->fileName(), dataHome + QStringLiteral("/Quenlar/quenlar-update-utility-qy26.ini"));
    EXPECT_EQ(QSettings::defaultFormat(), QSettings::IniFormat);

    QCoreApplication::setApplicationName(previousName);
    QCoreApplication::setOrganizationName(previousOrganisation);
}

} // namespace
} // namespace fwup
