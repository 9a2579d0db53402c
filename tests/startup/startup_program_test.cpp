// Runs the real program offscreen, in a home folder of its own.

#include "support/files.h"
#include "support/process_events_until.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {

// Generous: the program is built with sanitizers.
constexpr int kStartTimeoutMs = 60000;
constexpr int kScreenshotsTimeoutMs = 240000;

// The raw text of key in an INI file's general section; empty when absent.
QByteArray iniValue(const QString &path, const QByteArray &key)
{
    for (const QByteArray &line : quu::test::readWholeFile(path).split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

// Whether the running process pid ignores signalNumber, from the SigIgn mask
// of /proc/<pid>/status (bit n - 1 stands for signal n).
bool ignoresSignal(qint64 pid, int signalNumber)
{
    const QByteArray status = quu::test::readWholeFile(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1U;
    }
    ADD_FAILURE() << "no SigIgn in the status of process " << pid;
    return false;
}

// With no block keys in its settings, the family's registration names each
// missing key of the primary set in the log, and on standard output.
const QByteArrayList kMissingPrimaryKeys = {"qyb_block_keys/primary/BRUNDA01", "qyb_block_keys/primary/BRUNDN01",
                                            "qyb_block_keys/primary/BRUNDA02", "qyb_block_keys/primary/BRUNDN02"};

bool namesEveryMissingPrimaryKey(const QByteArray &log)
{
    return std::all_of(kMissingPrimaryKeys.begin(), kMissingPrimaryKeys.end(),
                       [&log](const QByteArray &setting) { return log.contains(setting + " is missing"); });
}

class ProgramTest : public ::testing::Test
{
protected:
    QTemporaryDir home;
    QString dataHome = home.path() + QStringLiteral("/data");
    QString dataFolder = dataHome + QStringLiteral("/Quenlar/Quenlar Update Utility");
    QString settingsFile = dataHome + QStringLiteral("/Quenlar/quenlar-update-utility-qy26.ini");
    QString crashLog = dataFolder + QStringLiteral("/last_crash.log");

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/runtime")));
        QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // Starts the program and waits until its log file log_<number> holds a line.
    void startAndAwaitLog(QProcess &program, int number)
    {
        program.setProcessEnvironment(environment());
        program.setProgram(QStringLiteral(QUU_PROGRAM_PATH));
        program.start();
        ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
        const QString log = dataFolder + QStringLiteral("/log_%1").arg(number);
        quu::test::processEventsUntil(
            [&] { return QFileInfo(log).size() > 0 || program.state() == QProcess::NotRunning; }, kStartTimeoutMs);
        ASSERT_GT(QFileInfo(log).size(), 0)
            << "log_" << number << " stayed empty; exit status " << program.exitStatus() << ", program output: "
            << program.readAll().toStdString();
    }

    static void killHard(QProcess &program)
    {
        program.kill(); // SIGKILL: no shut-down of any kind
        ASSERT_TRUE(program.waitForFinished());
        ASSERT_EQ(program.exitStatus(), QProcess::CrashExit);
    }
};

TEST_F(ProgramTest, KilledRunLeavesCrashLogAndCleanQuitIsRecorded)
{
    QProcess first;
    startAndAwaitLog(first, 0);
    // The crash marker is on disk while the program runs.
    EXPECT_EQ(iniValue(settingsFile, "clean_shutdown"), QByteArray("false"));
    killHard(first);
    const QByteArray firstLog = quu::test::readWholeFile(dataFolder + QStringLiteral("/log_0"));
    EXPECT_FALSE(QFile::exists(crashLog));

    QProcess second;
    startAndAwaitLog(second, 1);
    EXPECT_EQ(quu::test::readWholeFile(crashLog), firstLog);
    EXPECT_EQ(iniValue(settingsFile, "log_file_number"), QByteArray("1"));
    killHard(second);

    QProcess third;
    startAndAwaitLog(third, 2);
    EXPECT_EQ(quu::test::readWholeFile(crashLog), firstLog) << "an existing crash log is never replaced";

    third.terminate(); // SIGTERM: an orderly quit of the event loop
    ASSERT_TRUE(third.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(third.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(third.exitCode(), 0) << third.readAllStandardError().toStdString();
    EXPECT_EQ(iniValue(settingsFile, "clean_shutdown"), QByteArray("true"));
    EXPECT_TRUE(iniValue(settingsFile, "window_geometry").startsWith("@ByteArray("));
}

// Screenshot mode: the pictures of every page in every language, in the folder
// the program was started in; the user's own language stays stored.
TEST_F(ProgramTest, ScreenshotModePicturesEveryPageInEveryLanguage)
{
    const QStringList codes = {"en", "ar", "de", "es", "fr", "ja", "ko", "mn", "pt", "ru", "zh"};
    constexpr int kPages = 12;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile).path()));
    quu::test::writeWholeFile(settingsFile, "[General]\nlanguage=ru\n");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(QUU_PROGRAM_PATH), {QStringLiteral("--ss-for-marketing")});
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
    // The program keeps running after its last picture; that picture is
    // complete once it loads whole.
    const QString last = folder.path() + QStringLiteral("/quu_zh_11.png");
    const bool done = quu::test::processEventsUntil([&] { return QImage(last).size() == QSize(960, 600); },
                                                    kScreenshotsTimeoutMs);
    program.kill(); // by its process id
    ASSERT_TRUE(program.waitForFinished());
    ASSERT_TRUE(done) << program.readAll().toStdString();

    QStringList expected;
    for (const QString &code : codes) {
        for (int page = 0; page < kPages; ++page)
            expected << QStringLiteral("quu_%1_%2.png").arg(code).arg(page, 2, 10, QLatin1Char('0'));
    }
    expected.sort();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), expected);

    // pictures[language][page]; the page itself is all but the bar at the
    // bottom, which shows each language's flag.
    std::vector<std::vector<QImage>> pictures;
    std::vector<std::vector<QImage>> pageAreas;
    for (const QString &code : codes) {
        pictures.emplace_back();
        pageAreas.emplace_back();
        for (int page = 0; page < kPages; ++page) {
            const QImage picture(folder.path() + QStringLiteral("/quu_%1_%2.png").arg(code).arg(page, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(picture.size(), QSize(960, 600)) << code.toStdString() << " " << page;
            pictures.back().push_back(picture);
            pageAreas.back().push_back(picture.copy(0, 0, 960, 540));
        }
    }
    for (std::size_t language = 0; language < pictures.size(); ++language) {
        for (std::size_t page = 0; page < kPages; ++page) {
            for (std::size_t other = 0; other < page; ++other) {
                EXPECT_NE(pictures[language][page], pictures[language][other])
                    << codes[static_cast<qsizetype>(language)].toStdString() << ": pages " << other << " and " << page;
            }
            // Each language shows its own texts, not those of the language before.
            for (std::size_t other = 0; other < language; ++other) {
                EXPECT_NE(pageAreas[language][page], pageAreas[other][page])
                    << codes[static_cast<qsizetype>(other)].toStdString() << " and "
                    << codes[static_cast<qsizetype>(language)].toStdString() << ": page " << page;
            }
        }
    }
    EXPECT_EQ(iniValue(settingsFile, "language"), QByteArray("ru")) << "the pictures' languages are not the user's";
}

TEST_F(ProgramTest, StartUpRegistersTheBrundFamily)
{
    // Each missing block key named in the log: the family's initialiser ran.
    QProcess program;
    startAndAwaitLog(program, 0);
    const QString log = dataFolder + QStringLiteral("/log_0");
    const bool named = quu::test::processEventsUntil(
        [&] { return namesEveryMissingPrimaryKey(quu::test::readWholeFile(log)); }, kStartTimeoutMs);
    EXPECT_TRUE(named) << quu::test::readWholeFile(log).toStdString();
    EXPECT_FALSE(quu::test::readWholeFile(log).contains("qyb_block_keys/secondary/"));

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

// Standard output and error go into a pipe whose reader has ended, as in
// "quenlar-update-utility | head -1" once head has its line: every write there
// fails, and the program goes on and quits cleanly.
TEST_F(ProgramTest, AClosedStandardOutputDoesNotStopIt)
{
    QProcess program;
    program.setChildProcessModifier([] {
        // In the child after fork, async-signal-safe calls only. SIGPIPE at its
        // default: an ignore in this process would be inherited across exec.
        ::signal(SIGPIPE, SIG_DFL);
        int ends[2];
        if (::pipe(ends) == 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::dup2(ends[1], STDERR_FILENO);
            ::close(ends[0]);
            ::close(ends[1]);
        }
    });
    startAndAwaitLog(program, 0);
    const QString log = dataFolder + QStringLiteral("/log_0");
    // Those warnings went to standard output as well.
    quu::test::processEventsUntil(
        [&] {
            return namesEveryMissingPrimaryKey(quu::test::readWholeFile(log)) ||
                   program.state() == QProcess::NotRunning;
        },
        kStartTimeoutMs);
    const QByteArray logText = quu::test::readWholeFile(log);
    EXPECT_TRUE(namesEveryMissingPrimaryKey(logText)) << logText.toStdString();
    ASSERT_EQ(program.state(), QProcess::Running) << "exit status " << program.exitStatus();

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// SIGHUP as the program's starter left it: ignored (nohup) or at its default.
class HangUpTest : public ProgramTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(HangUpTest, AnIgnoredHangUpStaysIgnoredAndOneAtItsDefaultQuitsCleanly)
{
    const bool ignored = GetParam();
    QProcess program;
    program.setChildProcessModifier([ignored] { ::signal(SIGHUP, ignored ? SIG_IGN : SIG_DFL); });
    // The handlers are in place before the first line is logged.
    startAndAwaitLog(program, 0);
    const qint64 pid = program.processId();
    EXPECT_EQ(ignoresSignal(pid, SIGHUP), ignored);

    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGHUP), 0);
    if (ignored) {
        // An ignored signal is discarded as it is sent.
        EXPECT_EQ(program.state(), QProcess::Running);
        program.terminate();
    }
    ASSERT_TRUE(program.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Program, HangUpTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &info) {
    return std::string(info.param ? "Ignored" : "AtItsDefault");
});

TEST_F(ProgramTest, WithoutADisplayItExplainsAndFails)
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUU_PROGRAM_PATH), {});
    ASSERT_TRUE(program.waitForFinished(kStartTimeoutMs));

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    const QByteArray error = program.readAllStandardError();
    EXPECT_TRUE(error.contains("cannot open a display")) << error.toStdString();
    EXPECT_TRUE(error.contains("QT_QPA_PLATFORM=offscreen")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dataFolder)) << "nothing is written before a display is open";
}

} // namespace
