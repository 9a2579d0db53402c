/*
 * Checks the Qt message handler, which turns each message into one line of the form "   Loc:
 * [file:line] X - text" and writes it to a log target and a standard-output target chosen with
 * setMessageTargets. The fixture opens two temporary files as those targets and then installs the
 * handler. In teardown it puts the previous handler back before clearing the targets. Each test
 * logs through Qt's usual entry points and reads the files back by name, so a line counts only
 * once it has been flushed.
 */
#include "app/message_handler.h"
#include "support/files.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Read through a second handle: only flushed bytes are visible there.
QByteArray readBack(const QFileDevice &target)
{
    return quu::test::readWholeFile(target.fileName());
}

// Installs the handler on two temporary files standing for the log file and
// standard output.
class MessageHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logFile_.open());
        ASSERT_TRUE(standardOutput_.open());
        fwup::setMessageTargets(&logFile_, &standardOutput_);
        // The targets are set before the handler is installed, so the first message already finds
        // them.
        previous_ = qInstallMessageHandler(fwup::messageHandler);
    }
    void TearDown() override
    {
        // The old handler goes back first, so no message reaches this handler after the targets
        // are cleared and the temporary files are destroyed.
        qInstallMessageHandler(previous_);
        fwup::setMessageTargets(nullptr, nullptr);
    }

    QTemporaryFile logFile_;
    QTemporaryFile standardOutput_;
    QtMessageHandler previous_ = nullptr;
};

TEST_F(MessageHandlerTest, DebugMessagesWriteNothing)
{
    // Debug messages still pass through the handler, but they format to an empty line (see
    // LetterPerType), so nothing is written.
    qDebug() << "not written";
    EXPECT_TRUE(readBack(logFile_).isEmpty());
    EXPECT_TRUE(readBack(standardOutput_).isEmpty());
}

TEST_F(MessageHandlerTest, OwnMessagesCarryAnEmptyFileAndLineZeroAndReachBothTargetsFlushed)
{
    qInfo("hello");
    qWarning("careful");
    qCritical("broken");
    // These macros supply no file or line, so the location reads ":0". Info, warning and critical
    // map to I, W and C.
    const QByteArray expected = "   Loc: [:0] I - hello\n"
                                "   Loc: [:0] W - careful\n"
                                "   Loc: [:0] C - broken\n";
    EXPECT_EQ(readBack(logFile_), expected);
    EXPECT_EQ(readBack(standardOutput_), expected);
}

TEST_F(MessageHandlerTest, ContextFileAndLineAreWritten)
{
    // Backslashes in the file name are written unchanged, and text that itself looks like a
    // location is not parsed.
    QMessageLogger("C:\\src\\qyb_file.cpp", 120, nullptr, "default").warning("W|qyb_file.cpp:120|bad");
    EXPECT_EQ(readBack(logFile_), QByteArray("   Loc: [C:\\src\\qyb_file.cpp:120] W - W|qyb_file.cpp:120|bad\n"));
}

TEST_F(MessageHandlerTest, TextIsWrittenAsLatin1WithQuestionMarksForOtherCharacters)
{
    // noquote stops qInfo from adding quotes. U+00E9 fits Latin-1 and becomes byte 0xE9, while the
    // euro sign does not fit and becomes "?".
    qInfo().noquote() << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac 5");
    EXPECT_EQ(readBack(logFile_), QByteArray("   Loc: [:0] I - caf\xe9 ? 5\n"));
}

TEST_F(MessageHandlerTest, PlaceholdersInTheTextAreKeptAsTheyAre)
{
    // "%s" fills in the text once. The resulting "%" and "%2" must not be expanded again, and "%1"
    // in the file name is kept as well.
    QMessageLogger("dir/%1.cpp", 5, nullptr, "default").info("%s", "100% %2 done");
    EXPECT_EQ(readBack(logFile_), QByteArray("   Loc: [dir/%1.cpp:5] I - 100% %2 done\n"));
}

TEST_F(MessageHandlerTest, TargetThatIsNotOpenIsSkipped)
{
    // This file is never opened, so the handler must pass over it.
    QFile closed(logFile_.fileName() + QStringLiteral(".closed"));
    fwup::setMessageTargets(&closed, &standardOutput_);
    qWarning("still written");
    EXPECT_EQ(readBack(standardOutput_), QByteArray("   Loc: [:0] W - still written\n"));
    // Skipping the closed target must not create its file.
    EXPECT_FALSE(closed.exists());

    // A null standard-output target is skipped in the same way.
    fwup::setMessageTargets(&logFile_, nullptr);
    qWarning("log only");
    EXPECT_EQ(readBack(logFile_), QByteArray("   Loc: [:0] W - log only\n"));
}

TEST_F(MessageHandlerTest, LinesFromSeveralThreadsStayWhole)
{
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i)
                qWarning("thread %d line %d", t, i);
        });
    }
    for (auto &thread : threads)
        thread.join();

    const QList<QByteArray> lines = readBack(logFile_).split('\n');
    // 4 threads × 200 lines give 800 lines, plus one empty piece after the final newline, so 801.
    // Interleaved writes would change this count or break the start of a line.
    ASSERT_EQ(lines.size(), kThreads * kLinesPerThread + 1); // the last split piece is empty
    for (int i = 0; i < kThreads * kLinesPerThread; ++i)
        ASSERT_TRUE(lines[i].startsWith("   Loc: [:0] W - thread ")) << lines[i].constData();
}

// A target that itself logs while being written to.
class ComplainingDevice : public QIODevice
{
protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 length) override
    {
        // Logging from inside writeData calls the handler again on the same thread while it is
        // still writing the outer line.
        qWarning("nested");
        return length;
    }
};

TEST_F(MessageHandlerTest, MessageLoggedWhileWritingALineIsDroppedInsteadOfDeadlocking)
{
    ComplainingDevice device;
    device.open(QIODevice::WriteOnly);
    fwup::setMessageTargets(&device, &standardOutput_);
    qWarning("outer");
    // Only the outer line reaches standard output, which means the nested message was dropped. The
    // test finishing at all shows no deadlock.
    EXPECT_EQ(readBack(standardOutput_), QByteArray("   Loc: [:0] W - outer\n"));
}

TEST(FormatMessageLineTest, LetterPerType)
{
    const QMessageLogContext context;
    EXPECT_EQ(fwup::formatMessageLine(QtFatalMsg, context, QStringLiteral("x")), QByteArray("   Loc: [:0] F - x\n"));
    EXPECT_EQ(fwup::formatMessageLine(QtCriticalMsg, context, QStringLiteral("x")), QByteArray("   Loc: [:0] C - x\n"));
    EXPECT_TRUE(fwup::formatMessageLine(QtDebugMsg, context, QStringLiteral("x")).isEmpty());
}

} // namespace
