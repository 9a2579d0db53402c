// Firmware files dropped on the main window: taken only while searching, only
// local files, each offered to every parser and every find added to the catalog.

#include "ui/main_window.h"

#include "main_window_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace fwup {
namespace {

using quu::test::appVersions;
using test::MainWindowFlowTest;

class MainWindowDropTest : public MainWindowFlowTest
{
protected:
    MainWindowDropTest()
    {
        first = addToGlobalRegistry<FirmwareFileParser, quu::test::FakeParser>();
        second = addToGlobalRegistry<FirmwareFileParser, quu::test::FakeParser>();
    }

    QString file(const char *name) const { return folder.filePath(QLatin1String(name)); }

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
    const QString a = file("a.qyb");
    const QString b = file("b.qyb");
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

TEST_F(MainWindowDropTest, AFileThatIsNoPackageChangesNothing)
{
    open();
    const QString notes = file("notes.txt");
    drop({QUrl::fromLocalFile(notes)});
    EXPECT_EQ(first->parsed, QStringList{notes});
    EXPECT_TRUE(catalog.offered.empty());
    EXPECT_EQ(page(), QStringLiteral("pagePleaseConnect"));
}

} // namespace
} // namespace fwup
