/*
 * Drives the busy indicator by sending it timer events directly and compares its label's pixmap
 * with the :/busy-N.png resources. The tests cover the three-picture cycle and the indicator's own
 * 400 ms coarse timer. They also cover per-indicator frame counters over process-wide shared
 * pixmaps, and check that the indicator's form size does not pin it in a layout.
 */
#include "ui/activity_indicator.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace fwup {
namespace {

QLabel *frameLabel(ActivityIndicator &indicator)
{
    return indicator.findChild<QLabel *>("label");
}

// The picture the indicator shows now, as pixels.
QImage shown(ActivityIndicator &indicator)
{
    // Both sides are converted to ARGB32 so the comparison sees pixels, not differing image
    // formats.
    return frameLabel(indicator)->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage busyPicture(int number)
{
    return QImage(QStringLiteral(":/busy-%1.png").arg(number)).convertToFormat(QImage::Format_ARGB32);
}

// Stands in for the indicator's timer firing: every timer event is a tick.
void tick(ActivityIndicator &indicator)
{
    // Sent synchronously; the indicator is expected to advance on any timer event, whatever its
    // id.
    QTimerEvent event(0);
    QCoreApplication::sendEvent(&indicator, &event);
}

TEST(ActivityIndicator, PicturesRunOneTwoThreeAndAgain)
{
    ActivityIndicator indicator;
    ASSERT_NE(frameLabel(indicator), nullptr);
    // Before the first tick the frame is -1, yet picture 1 already shows.
    EXPECT_EQ(indicator.frame(), -1);
    EXPECT_EQ(shown(indicator), busyPicture(1));

    // The frame index is the picture minus one and wraps after three: the ticks give frames 0, 1,
    // 2, 0, 1.
    const int expectedAfterTick[] = {1, 2, 3, 1, 2};
    for (int picture : expectedAfterTick) {
        tick(indicator);
        SCOPED_TRACE(picture);
        EXPECT_EQ(indicator.frame(), picture - 1);
        EXPECT_EQ(shown(indicator), busyPicture(picture));
    }
}

TEST(ActivityIndicator, StartsItsOwnCoarse400msTimerThatHidingDoesNotStop)
{
    QWidget page;
    auto *indicator = new ActivityIndicator(&page);
    const auto timers = [indicator] {
        return QAbstractEventDispatcher::instance()->registeredTimers(indicator);
    };
    ASSERT_EQ(timers().size(), 1);
    EXPECT_EQ(timers().front().interval, ActivityIndicator::kFrameIntervalMs);
    EXPECT_EQ(ActivityIndicator::kFrameIntervalMs, 400);
    EXPECT_EQ(timers().front().timerType, Qt::CoarseTimer);

    page.show();
    indicator->hide();
    EXPECT_EQ(timers().size(), 1);
}

TEST(ActivityIndicator, LaterIndicatorStartsItsOwnCycleOnTheSharedPictures)
{
    ActivityIndicator first;
    tick(first);
    tick(first);

    ActivityIndicator second;
    tick(second);
    EXPECT_EQ(first.frame(), 1);
    EXPECT_EQ(second.frame(), 0);
    EXPECT_EQ(shown(second), busyPicture(1));
    // One copy of each picture for the process: the labels show the shared ones.
    EXPECT_EQ(frameLabel(first)->pixmap().cacheKey(), ActivityIndicator::framePixmap(1).cacheKey());
    // Equal cache keys mean the same shared pixmap data, not merely equal pixels; the first
    // indicator, ticked twice, is at frame 1.
    EXPECT_EQ(frameLabel(second)->pixmap().cacheKey(), ActivityIndicator::framePixmap(0).cacheKey());
}

TEST(ActivityIndicator, FormSizeDoesNotFixItsSizeInALayout)
{
    ActivityIndicator alone;
    // Standalone it keeps its form's 400x300 size and Form title; inside a 200x50 layout it must
    // shrink to fit.
    EXPECT_EQ(alone.size(), QSize(400, 300));
    EXPECT_EQ(alone.windowTitle(), "Form");

    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *indicator = new ActivityIndicator;
    layout->addWidget(indicator);
    page.resize(200, 50);
    page.show();
    layout->activate();
    EXPECT_LE(indicator->width(), 200);
    EXPECT_LE(indicator->height(), 50);
}

} // namespace
} // namespace fwup
