/*
 * Pretends to search for one system type: a matching search only schedules searchFinished after
 * the configured delay, and no downloader is ever produced.
 */
#include "firmware/noop_remote_firmware_locator.h"

#include <QTimer>

namespace fwup {

namespace {
// Delays from here on need no millisecond precision.
constexpr int kCoarseTimerFromMs = 2000;
} // namespace

NoopRemoteFirmwareLocator::NoopRemoteFirmwareLocator(DetectorType systemType, int delayMs)
    : systemType_(systemType), delayMs_(delayMs)
{
}

bool NoopRemoteFirmwareLocator::searchForUpdates(const ISystemIdentity &identity)
{
    if (identity.detectorType() != systemType_)
        return false;
    // For example, 500 ms gets a precise timer and 2000 ms or more a coarse one.
    const Qt::TimerType timerType = delayMs_ >= kCoarseTimerFromMs ? Qt::CoarseTimer : Qt::PreciseTimer;
    // With this locator as the context, the timer's call is dropped if the locator is destroyed
    // before the delay ends.
    QTimer::singleShot(delayMs_, timerType, this, [this] { emit searchFinished(); });
    return true;
}

std::unique_ptr<FirmwareDownloader> NoopRemoteFirmwareLocator::createDownloader()
{
    return nullptr;
}

} // namespace fwup
