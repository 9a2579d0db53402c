// Firmware files dropped on the main window: taken only while searching, only
// local files, each offered to every parser and every find added to the catalog.

#include "ui/main_window.h"

#include "main_window_fixture.h"
#include "support/files.h"
#include "support/log_capture.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fwup {
namespace {

using quu::test::appVersions;
using test::MainWindowFlowTest;

// Far beyond what a drop of a few files takes.
constexpr std::chrono::milliseconds kDropLimit{3000};

// Keeps a test from hanging on a named pipe: once the limit has passed it
// plays the writer the pipe waits for, again and again, so that a reader
// blocked in opening it goes on (and the test fails instead of hanging).
class PipeWatchdog
{
public:
    PipeWatchdog(const QString &pipe, std::chrono::milliseconds limit)
        : path_(QFile::encodeName(pipe).toStdString()), thread_([this, limit] { watch(limit); })
    {
    }
    ~PipeWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    PipeWatchdog(const PipeWatchdog &) = delete;
    PipeWatchdog &operator=(const PipeWatchdog &) = delete;

    // Whether a reader was blocked on the pipe and had to be released.
    bool releasedAReader() const { return released_; }

private:
    void watch(std::chrono::milliseconds limit)
    {
        constexpr std::chrono::milliseconds kRetry{10};
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, limit, [this] { return stopped_; }))
            return;
        while (!wake_.wait_for(lock, kRetry, [this] { return stopped_; })) {
            // Without blocking, this open succeeds only while a reader has the
            // pipe open or waits in opening it.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                released_ = true;
                ::close(fd);
            }
        }
    }

    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::atomic<bool> released_{false};
    // Last: the thread starts once everything it uses is in place.
    std::thread thread_;
};

// A listening socket's file at path; the file outlives the socket.
bool makeSocketFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

class MainWindowDropTest : public MainWindowFlowTest
{
protected:
    MainWindowDropTest()
    {
        first = addToGlobalRegistry<FirmwareFileParser, quu::test::FakeParser>();
        second = addToGlobalRegistry<FirmwareFileParser, quu::test::FakeParser>();
    }

    QString file(const char *name) const { return folder.filePath(QLatin1String(name)); }
    // A regular file of that name, with a few bytes in it.
    QString regularFile(const char *name) const
    {
        const QString path = file(name);
        quu::test::writeWholeFile(path, QByteArrayLiteral("bytes"));
        return path;
    }

    static std::unique_ptr<QMimeData> urls(const QList<QUrl> &list)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(list);
        return data;
    }

    bool dragAccepted(const QList<QUrl> &list)
    {
        const auto data = urls(list);
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        event.setAccepted(false);
        QCoreApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }

    // A drop reaches only the widget that accepted the drag's entry.
    void drop(const QList<QUrl> &list)
    {
        ASSERT_TRUE(dragAccepted(list));
        const auto data = urls(list);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    QTemporaryDir folder;
    QSharedPointer<quu::test::FakeParser> first;
    QSharedPointer<quu::test::FakeParser> second;
};

TEST_F(MainWindowDropTest, ADragIsTakenOnlyWhileSearchingAndOnlyWithALocalFile)
{
    offer(appVersions(2, 0, 0));
    open();
    const QUrl local = QUrl::fromLocalFile(file("a.qyb"));
    const QUrl web(QStringLiteral("https://www.quenlar.example/a.qyb"));

    ASSERT_EQ(machine.state(), Machine::SEARCHING_FOR_DETECTOR);
    EXPECT_TRUE(dragAccepted({local}));
    EXPECT_TRUE(dragAccepted({web, local}));
    EXPECT_FALSE(dragAccepted({web}));
    EXPECT_FALSE(dragAccepted({}));

    const auto refusedIn = [&](Machine::State state) {
        ASSERT_EQ(machine.state(), state);
        EXPECT_FALSE(dragAccepted({local})) << qPrintable(Machine::stateName(state));
    };
    plug(appVersions(1, 0, 0));
    refusedIn(Machine::AWAIT_FIRMWARE_SELECTION);
    press("updatesAvailPageInstallButton");
    refusedIn(Machine::EXTRACTING_FIRMWARE);
    machine.tick();
    refusedIn(Machine::INSTALLING_FIRMWARE);
    emit updater->finished(UpdaterStatus::FAILED);
    refusedIn(Machine::FAILED);
    machine.abort();
    refusedIn(Machine::IDLE);
    machine.start();
    EXPECT_TRUE(dragAccepted({local}));
}

TEST_F(MainWindowDropTest, EachLocalFileGoesToEveryParserAndEveryFindIntoTheCatalog)
{
    first->finds = {appVersions(3, 0, 0), appVersions(3, 1, 0)};
    second->finds = {appVersions(4, 0, 0)};
    open();
    const QString a = regularFile("a.qyb");
    const QString b = regularFile("b.qyb");
    drop({QUrl::fromLocalFile(a), QUrl(QStringLiteral("https://www.quenlar.example/c.qyb")), QUrl::fromLocalFile(b)});

    EXPECT_EQ(first->parsed, (QStringList{a, b}));
    EXPECT_EQ(second->parsed, (QStringList{a, b}));
    const std::vector<ComponentVersions> expected = {appVersions(3, 0, 0), appVersions(3, 1, 0), appVersions(4, 0, 0),
                                                     appVersions(3, 0, 0), appVersions(3, 1, 0), appVersions(4, 0, 0)};
    EXPECT_EQ(catalog.offered, expected);
    EXPECT_EQ(page(), QStringLiteral("pagePleaseConnect"));

    // The dropped firmware is offered once a system is identified.
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    EXPECT_EQ(machine.latestAvailableFirmware().versions, appVersions(4, 0, 0));
}

// Only regular files, symbolic links followed, reach the parsers, which open
// what they are given: a named pipe would block the window until a writer
// came. Each item skipped is named in a warning, and the drop goes on.
TEST_F(MainWindowDropTest, WhatIsNoRegularFileIsSkippedWithAWarningAndNothingBlocks)
{
    first->finds = {appVersions(3, 0, 0)};
    first->readsFile = true;
    open();
    const QString pipe = file("pipe.qyb");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0) << std::strerror(errno);
    const QString subfolder = file("folder.qyb");
    ASSERT_TRUE(QDir().mkpath(subfolder));
    const QString socket = file("socket.qyb");
    ASSERT_TRUE(makeSocketFile(socket)) << std::strerror(errno);
    const QString linkToPipe = file("link-to-pipe.qyb");
    ASSERT_TRUE(QFile::link(pipe, linkToPipe));
    const QString package = regularFile("package.bin");
    const QString linkToPackage = file("link-to-package.qyb");
    ASSERT_TRUE(QFile::link(package, linkToPackage));
    const QStringList skipped = {pipe, subfolder, socket, linkToPipe};

    const quu::test::LogCapture log;
    bool blocked = false;
    {
        const PipeWatchdog watchdog(pipe, kDropLimit);
        QList<QUrl> dropped;
        for (const QString &path : skipped + QStringList{linkToPackage})
            dropped << QUrl::fromLocalFile(path);
        drop(dropped);
        blocked = watchdog.releasedAReader();
    }

    EXPECT_FALSE(blocked) << "the drop waited for a writer to the named pipe";
    EXPECT_EQ(first->parsed, QStringList{linkToPackage});
    EXPECT_EQ(second->parsed, QStringList{linkToPackage});
    EXPECT_EQ(catalog.offered, std::vector<ComponentVersions>{appVersions(3, 0, 0)});
    const QStringList warnings = log.warnings();
    ASSERT_EQ(warnings.size(), skipped.size()) << warnings.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < skipped.size(); ++i)
        EXPECT_TRUE(warnings[i].contains(skipped[i])) << warnings[i].toStdString();
    EXPECT_EQ(page(), QStringLiteral("pagePleaseConnect"));
}

TEST_F(MainWindowDropTest, AFileThatIsNoPackageChangesNothing)
{
    open();
    const QString notes = regularFile("notes.txt");
    drop({QUrl::fromLocalFile(notes)});
    EXPECT_EQ(first->parsed, QStringList{notes});
    EXPECT_TRUE(catalog.offered.empty());
    EXPECT_EQ(page(), QStringLiteral("pagePleaseConnect"));
}

} // namespace
} // namespace fwup
