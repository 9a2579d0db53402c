#pragma once

#include "device/session/device_info_getters.h"
#include "qysw/protocol/command_exchange.h"
#include "qysw/protocol/commands.h"
#include "qysw/protocol/control_centre.h"
#include "qysw/protocol/file_id.h"
#include "update/file_put_budget.h"
#include "update/ranged_integer.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace fwup {

// Writes one local file into a file of the device in chunks of FilePutLpd
// SETs, one chunk in flight. The device drives the transfer: each INF reply
// names the offset it wants next; the putter sends the chunk there, resends
// when the device asks for an earlier offset (at most 3 times in a row), fails
// when the device runs ahead or when one more send would pass the put's
// FilePutBudget, and closes the file on the device with an empty chunk at its
// end. Replies naming another file are no answers to the put. Every started
// put ends in exactly one completion or failure call, made after the putter is
// idle again.
class FilePutter
{
public:
    using Command = qysw::corble::control::FilePutLpdCommand<>;
    using ProgressHandler = std::function<void(ProgressPercent)>;

    // Requests for an earlier offset in a row that are still resent; the next
    // one fails the put.
    static constexpr int kMaxResends = 3;

    // `controlCentre` must not be null; `chunkSize` (bytes, at least 1) is the
    // largest chunk; `exchange` the attempts and time-outs of each chunk.
    FilePutter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre, std::uint16_t chunkSize,
               const ExchangeSettings &exchange);
    ~FilePutter();

    FilePutter(const FilePutter &) = delete;
    FilePutter &operator=(const FilePutter &) = delete;

    // Puts the file at `path` into the device's file `fileId`. Throws
    // std::invalid_argument ("Handler functor can not be null") when a handler
    // is empty. While a put runs, or when the file cannot be opened, calls the
    // given onFailure at once and leaves any running put alone. Otherwise
    // onProgress gets the acknowledged share of the file (0 to 100) and exactly
    // one of onComplete and onFailure comes later.
    void start(const std::function<void()> &onComplete, const ProgressHandler &onProgress,
               const std::function<void()> &onFailure, const QString &path, qysw::quenlar::FileId fileId);

    bool isBusy() const { return busy_ != 0; }

private:
    bool loadChunk(std::uint32_t offset);
    void startSendingNextPacket(std::uint32_t offset);
    bool answersThisFile(const Command &reply) const;
    void onReply(const Command &reply);
    // Back to idle, then exactly one of the stored handlers.
    void finish(bool success);

    std::uint16_t chunkSize_;
    int busy_ = 0;
    CorbleCommandExchange<Command> exchange_;
    QFile file_;
    Command packet_{qysw::corble::control::Mode::SET};
    std::function<void()> onComplete_;
    ProgressHandler onProgress_;
    std::function<void()> onFailure_;
    qysw::quenlar::FileId fileId_ = 0;
    // Replies in a row that asked for an earlier offset.
    int resendCount_ = 0;
    std::int64_t fileSize_ = 0;
    FilePutBudget budget_;
};

} // namespace fwup
