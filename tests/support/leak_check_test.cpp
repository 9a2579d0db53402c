// The leak check of the sanitizer build sees a leak of ours wherever it is
// made, also inside a timer callback or a queued call, whose allocation stack
// runs through the system's event-loop libraries once it is unwound in full.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUU_TEST_HAS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUU_TEST_HAS_ASAN 1
#endif

namespace {

constexpr const char *kChildVariable = "QUU_LEAK_CHECK_CHILD";

// Forgets a block on purpose: the pointer goes through a volatile so the
// allocation cannot be optimised away, then nothing refers to it any more.
void leakABlock(std::size_t bytes)
{
    char *volatile block = new char[bytes];
    std::memset(block, 0x5A, bytes);
    block = nullptr;
}

void leakInATimerCallback()
{
    leakABlock(4097);
}

void leakInAQueuedCall()
{
    leakABlock(4099);
}

// The child's side: leaks once from a timer and once from a queued call, then
// ends normally, so that the leak check at exit has to find both.
TEST(LeakCheckChild, LeaksInATimerCallbackAndAQueuedCall)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs only as the child process of LeakCheck";
    bool timerRan = false;
    bool queuedRan = false;
    QTimer::singleShot(0, [&] {
        leakInATimerCallback();
        timerRan = true;
    });
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            leakInAQueuedCall();
            queuedRan = true;
        },
        Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    while (!(timerRan && queuedRan) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(timerRan);
    ASSERT_TRUE(queuedRan);
}

TEST(LeakCheck, ALeakInATimerCallbackOrAQueuedCallIsReportedAndFailsTheRun)
{
#ifndef QUU_TEST_HAS_ASAN
    GTEST_SKIP() << "only the sanitizer build checks for leaks";
#else
    // Fast unwinding stops early in the system libraries; a full unwind sees
    // the whole stack, event loop included. Neither may hide the leak.
    for (const char *unwind : {"fast_unwind_on_malloc=1", "fast_unwind_on_malloc=0"}) {
        SCOPED_TRACE(unwind);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QString::fromLatin1(unwind));
        environment.remove(QStringLiteral("LSAN_OPTIONS"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=LeakCheckChild.LeaksInATimerCallbackAndAQueuedCall")});
        ASSERT_TRUE(child.waitForFinished(90000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        const std::string shown = output.toStdString();

        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << shown;
        EXPECT_NE(child.exitCode(), 0) << shown;
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << shown;
        EXPECT_TRUE(output.contains(QStringLiteral("ERROR: LeakSanitizer: detected memory leaks"))) << shown;
        EXPECT_TRUE(output.contains(QStringLiteral("Direct leak of 4097 byte(s)"))) << shown;
        EXPECT_TRUE(output.contains(QStringLiteral("Direct leak of 4099 byte(s)"))) << shown;
        EXPECT_FALSE(output.contains(QStringLiteral("Suppressions used"))) << shown;
    }
#endif
}

} // namespace
