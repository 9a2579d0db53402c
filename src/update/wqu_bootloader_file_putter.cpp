/*
 * Puts a list of files onto a legacy device through its bootloader, as a chain of events on
 * events_. After connecting, the product type decides the path: an application is logged into and
 * reset to its bootloader, while a bootloader is logged into and asked for its files' offsets, and
 * a non-zero offset sends it through that same reset. After a reset, the relocator finds the
 * device, which is reconnected and logged into again, and the files are put in list order.
 * Optionally, the device is then reset into its application and found there. Progress covers all
 * files together by their byte sizes.
 */
#include "update/wqu_bootloader_file_putter.h"

#include "update/hold.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fwup {

namespace {

// Size of a local file now; 0 when it cannot be found.
std::uint64_t fileSize(const QString &path)
{
    const QFileInfo info(path);
    // A missing file counts as 0 bytes, and a negative size is taken as 0.
    return info.exists() ? static_cast<std::uint64_t>(std::max<qint64>(info.size(), 0)) : 0;
}

} // namespace

// What the pump of one run needs besides the members.
struct WquBootloaderFilePutter::Run
{
    std::function<void(const QString &)> onSuccess;
    std::function<void(ProgressPercent)> progress;
    QString systemId;
    QString location;
    std::function<void()> onFailure;
    bool restartIntoApplication;
};

WquBootloaderFilePutter::WquBootloaderFilePutter(qysw::corble::ProductTypeId bootloaderProductType,
                                                 qysw::corble::ProductTypeId applicationProductType,
                                                 std::int64_t filePutTimeoutMs,
                                                 const LegacyUpdateTimings &timings)
    : events_(timings.update.pumpIntervalMs, EventSequence::PumpOrder::LINK_THEN_EVENTS)
    , controlCentre_(std::make_shared<qysw::corble::ControlCentre>())
    , loginAgent_(controlCentre_.get(), timings.update.login)
    , link_(controlCentre_, bootloaderProductType, applicationProductType)
    , offsetGetter_(controlCentre_, timings.offsetQuestion)
    , filePutter_(controlCentre_, kChunkSizeBytes,
                  ExchangeSettings{timings.update.filePutExchange.maxAttempts, filePutTimeoutMs,
                                   timings.filePutRetryTimeoutMs})
    , productTypeGetter_(controlCentre_, timings.productType)
    , resetToBootloaderRequester_(controlCentre_, timings.update.resetExchange)
    , resetRequester_(controlCentre_, timings.update.resetExchange)
    , applicationStartHoldMs_(timings.applicationStartHoldMs)
{
}

WquBootloaderFilePutter::~WquBootloaderFilePutter()
{
    // The relocator outlives the putter: its handlers must not reach it.
    if (state_ == RELOCATING && relocator_)
        relocator_->cancel();
    endRun();
}

void WquBootloaderFilePutter::start(std::shared_ptr<IComponentRelocator> &&relocator, FileList files,
                                    const QString &systemId, const QString &location,
                                    const std::function<void(const QString &)> &onSuccess,
                                    const std::function<void(ProgressPercent)> &progress,
                                    const std::function<void()> &onFailure, bool restartIntoApplication)
{
    // The handlers are checked before the state, so a busy putter still throws on an empty
    // handler.
    if (!onSuccess || !progress || !onFailure)
        throw std::invalid_argument("Handler functor can not be null");
    // A second start fails at once; the running run keeps its state and files.
    if (state_ != IDLE) {
        onFailure();
        return;
    }

    relocator_ = std::move(relocator);
    files_ = std::move(files);
    pendingOffsetChecks_.clear();
    totalBytes_ = 0;
    bytesOfCompletedFiles_ = 0;
    // Every file is queued for an offset check and its size now is summed. Example: files of 1000
    // and 3000 bytes give totalBytes_ 4000.
    for (const auto &[fileId, path] : files_) {
        pendingOffsetChecks_.push_back(fileId);
        totalBytes_ += fileSize(path);
    }

    // A new run count lets a hold of an earlier run see that its run is over.
    ++runCount_;
    const auto run =
        std::make_shared<const Run>(Run{onSuccess, progress, systemId, location, onFailure, restartIntoApplication});
    events_.clear();
    events_.start([this, run](int event) { handle(event, run); },
                  [this] {
                      if (state_ == CONNECTED)
                          link_.pump();
                  });
    // On a failed connect the run ends at once and onFailure follows.
    if (!link_.connectTo(location)) {
        endRunThen(onFailure);
        return;
    }
    productTypeGetter_.start(
        [this](const qysw::corble::ProductTypeId &type) {
            switch (link_.classify(type)) {
            case LegacyDeviceLink::Image::BOOTLOADER:
                events_.post(LOGIN_BOOTLOADER);
                break;
            case LegacyDeviceLink::Image::APPLICATION:
                events_.post(LOGIN_APPLICATION);
                break;
            case LegacyDeviceLink::Image::OTHER:
                events_.post(RUN_FAILED);
                break;
            }
        },
        [this] { events_.post(RUN_FAILED); });
    state_ = CONNECTED;
}

void WquBootloaderFilePutter::handle(int event, const std::shared_ptr<const Run> &run)
{
    switch (event) {
    case LOGIN_BOOTLOADER:
    case RELOGIN_BOOTLOADER: {
        // The first bootloader login goes on to the offset checks; a relogin after a reset goes
        // straight to the puts, and no offsets are asked again.
        const int next = event == LOGIN_BOOTLOADER ? CHECK_NEXT_OFFSET : PUT_NEXT_FILE;
        loginAgent_.start(
            link_.bootloaderProductType(), [this, next] { events_.post(next); }, [this] { events_.post(RUN_FAILED); });
        state_ = CONNECTED;
        break;
    }
    case LOGIN_APPLICATION:
        // An application device is first sent to its bootloader.
        loginAgent_.start(link_.applicationProductType(), [this] { events_.post(RESET_TO_BOOTLOADER); },
                          [this] { events_.post(RUN_FAILED); });
        state_ = CONNECTED;
        break;
    case CHECK_NEXT_OFFSET: {
        if (pendingOffsetChecks_.empty()) {
            events_.post(PUT_NEXT_FILE);
            break;
        }
        const qysw::quenlar::FileId fileId = pendingOffsetChecks_.front();
        pendingOffsetChecks_.pop_front();
        // A file the device holds part of already: the bootloader starts afresh.
        offsetGetter_.start(
            [this](const unsigned &offset) { events_.post(offset == 0 ? CHECK_NEXT_OFFSET : RESET_TO_BOOTLOADER); },
            [this] { events_.post(RUN_FAILED); }, fileId);
        state_ = CONNECTED;
        break;
    }
    case RESET_TO_BOOTLOADER:
        resetToBootloaderRequester_.start([this] { events_.post(FIND_BOOTLOADER); },
                                          [this] { events_.post(RUN_FAILED); });
        state_ = CONNECTED;
        break;
    case FIND_BOOTLOADER:
        relocate(*run, false);
        break;
    case FIND_APPLICATION:
        relocate(*run, true);
        break;
    case PUT_NEXT_FILE: {
        if (files_.empty()) {
            events_.post(run->restartIntoApplication ? RESET_TO_APPLICATION : RUN_SUCCEEDED);
            break;
        }
        // The pair is copied before pop_front and path is captured by value, as the list element
        // is gone by the time the put completes.
        const auto [fileId, path] = files_.front();
        files_.pop_front();
        filePutter_.start(
            [this, path = path] {
                // The size is read again at completion, so a file changed since the run began
                // counts with its new size.
                bytesOfCompletedFiles_ += fileSize(path);
                events_.post(PUT_NEXT_FILE);
            },
            [this, run, path = path](ProgressPercent percent) { reportProgress(*run, path, percent); },
            [this] { events_.post(RUN_FAILED); }, path, fileId);
        state_ = CONNECTED;
        break;
    }
    case RESET_TO_APPLICATION:
        resetRequester_.start(
            [this] {
                // The application needs a while to start before it can be
                // found; the event loop runs meanwhile.
                const std::uint64_t runCount = runCount_;
                hold(applicationStartHoldMs_);
                // hold lets the event loop run; if the run ended or another began meanwhile,
                // state_ or runCount_ shows it and nothing is posted.
                if (state_ != IDLE && runCount == runCount_)
                    events_.post(FIND_APPLICATION);
            },
            [this] { events_.post(RUN_FAILED); });
        state_ = CONNECTED;
        break;
    case RUN_FAILED:
        endRunThen(run->onFailure);
        break;
    case RUN_SUCCEEDED:
        // The location is read before endRun drops the link, and is given to onSuccess after the
        // run has ended.
        endRunThen([onSuccess = run->onSuccess, location = link_.location()] { onSuccess(location); });
        break;
    default:
        // Codes of no step are dropped.
        break;
    }
}

void WquBootloaderFilePutter::relocate(const Run &run, bool toApplication)
{
    // Set before the drop, so the pump no longer pumps the link.
    state_ = RELOCATING;
    link_.drop();
    if (!relocator_) {
        qDebug() << "No relocator to find the device again";
        events_.post(RUN_FAILED);
        return;
    }
    // The local copy keeps the relocator alive through the call even if endRun releases
    // relocator_.
    const std::shared_ptr<IComponentRelocator> relocator = relocator_;
    relocator->relocate(
        run.location, run.systemId,
        [this, toApplication](qysw::corble::ProductTypeId type, const QString &newLocation) {
            if (!toApplication) {
                // Whatever it reports now, the device was asked into its bootloader.
                events_.post(link_.connectTo(newLocation) ? RELOGIN_BOOTLOADER : RUN_FAILED);
            } else if (link_.classify(type) == LegacyDeviceLink::Image::APPLICATION) {
                // Found where it runs the new firmware; no connection is needed there.
                link_.setLocation(newLocation);
                events_.post(RUN_SUCCEEDED);
            } else {
                // Still in its bootloader (the new firmware did not start) or a stranger.
                events_.post(RUN_FAILED);
            }
        },
        [this] { events_.post(RUN_FAILED); });
}

void WquBootloaderFilePutter::reportProgress(const Run &run, const QString &path, int filePercent) const
{
    // From what is known now: a file may have grown since the run began (or
    // been missing then), so the total is never taken below what was sent.
    const auto size = static_cast<double>(fileSize(path));
    const double sent = std::trunc(filePercent / 100.0 * size + static_cast<double>(bytesOfCompletedFiles_));
    const double total =
        std::max(static_cast<double>(totalBytes_), static_cast<double>(bytesOfCompletedFiles_) + size);
    // Example: files of 1000 and 3000 bytes, the first done and the second at 50 %: sent =
    // trunc(1500 + 1000) = 2500, total = max(4000, 1000 + 3000) = 4000, percent = trunc(62.5) =
    // 62. When every file was missing at start and still is, total is 0 and the file's own percent
    // is passed on.
    const double percent = total > 0 ? std::trunc(sent / total * 100.0) : filePercent;
    run.progress(ProgressPercent(static_cast<int>(std::min(percent, 100.0))));
}

void WquBootloaderFilePutter::endRun()
{
    events_.stop();
    link_.drop();
    relocator_.reset();
    bytesOfCompletedFiles_ = 0;
    totalBytes_ = 0;
    // Nothing of an ended run may reach the next one.
    events_.clear();
    state_ = IDLE;
}

void WquBootloaderFilePutter::endRunThen(const std::function<void()> &handler)
{
    // The run is ended first, so the handler finds the putter idle and may start another run.
    endRun();
    events_.endThen(handler);
}

} // namespace fwup

