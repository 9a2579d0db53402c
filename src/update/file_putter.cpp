/*
 * Drives one file put as a chain of single-chunk exchanges. start opens and checks the file,
 * resets the budget and sends offset 0. Each accepted reply goes to onReply, which picks the next
 * offset, a resend or the end. loadChunk fills packet_, which the exchange's request builder
 * copies. finish clears busy_ and closes the file before calling a handler, so that handler may
 * start the next put.
 */
#include "update/file_putter.h"

#include <QDebug>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace fwup {

// A chunk size of 0 is raised to 1, so a data chunk always asks for at least one byte.
FilePutter::FilePutter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre, std::uint16_t chunkSize,
                       const ExchangeSettings &exchange)
    : chunkSize_(std::max<std::uint16_t>(chunkSize, 1))
    , exchange_(controlCentre, exchange.maxAttempts, exchange.firstTimeoutMs, exchange.retryTimeoutMs)
{
}

FilePutter::~FilePutter() = default;

void FilePutter::start(const std::function<void()> &onComplete, const ProgressHandler &onProgress,
                       const std::function<void()> &onFailure, const QString &path, qysw::quenlar::FileId fileId)
{
    if (!onComplete || !onProgress || !onFailure)
        throw std::invalid_argument("Handler functor can not be null");
    if (busy_) {
        qDebug() << "Attempt to start while busy";
        onFailure();
        return;
    }
    // The file name is set only when idle, so a running put's open file is never swapped.
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly)) {
        qDebug() << "Could not open" << path << "for reading:" << file_.errorString();
        onFailure();
        return;
    }
    // Offsets on the wire are 32 bits wide: a larger file cannot be put.
    fileSize_ = file_.size();
    if (fileSize_ > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
        qDebug() << "Could not open" << path << "for reading:" << QStringLiteral("file larger than 4 GiB");
        file_.close();
        onFailure();
        return;
    }
    onComplete_ = onComplete;
    onProgress_ = onProgress;
    onFailure_ = onFailure;
    busy_ = 1;
    fileId_ = fileId;
    resendCount_ = 0;
    // The budget and the end offset use the size read at open; a file that grows later is still
    // put only up to that size.
    budget_.reset(static_cast<std::uint64_t>(fileSize_), chunkSize_);
    startSendingNextPacket(0);
}

bool FilePutter::loadChunk(std::uint32_t offset)
{
    packet_.offset = offset;
    packet_.fileId = fileId_;
    // At the end offset nothing is read, and the empty chunk closes the device file (offset 600
    // for a 600-byte file).
    if (offset == fileSize_) {
        packet_.data.clear();
        return true;
    }
    if (!file_.seek(offset)) {
        qDebug() << "Failed to seek to" << offset << "-" << file_.errorString();
        return false;
    }
    // At most one chunk is read. Near the end fewer bytes come back, for example 88 at offset 512
    // of a 600-byte file in 256-byte chunks, and the buffer is then shrunk to them.
    packet_.data.resize(chunkSize_);
    const qint64 read = file_.read(reinterpret_cast<char *>(packet_.data.data()), chunkSize_);
    // Nothing read before the end the file had at the start: it was cut
    // short meanwhile, and an empty chunk here would read as its end.
    if (read <= 0) {
        qDebug() << "Failed to read chunk from firmware file:" << file_.errorString();
        packet_.data.clear();
        return false;
    }
    packet_.data.resize(static_cast<std::size_t>(read));
    return true;
}

void FilePutter::startSendingNextPacket(std::uint32_t offset)
{
    if (!loadChunk(offset)) {
        qDebug() << "Couldn't start sending next packet at" << offset;
        finish(false);
        return;
    }
    // A send is counted only after the chunk has loaded, so a load failure spends no send and the
    // refusal text can give the chunk's length.
    if (!budget_.take()) {
        qDebug().noquote() << budget_.exhaustedText(offset, packet_.data.size());
        finish(false);
        return;
    }
    // The four functors build the request from packet_, hand accepted replies to onReply, turn an
    // exchange failure into a failed put, and let through only replies for this file.
    exchange_.start({[this] {
                         auto request = std::make_unique<Command>(qysw::corble::control::Mode::SET);
                         request->fileId = packet_.fileId;
                         request->offset = packet_.offset;
                         request->data = packet_.data;
                         return request;
                     },
                     [this](const Command &reply) { onReply(reply); },
                     [this](CorbleCommandExchangeBase::FailureReason) {
                         // A failure reported after the put has ended must not end it again or
                         // call a second handler.
                         if (busy_)
                             finish(false);
                     },
                     [this](const Command &reply) { return answersThisFile(reply); }});
}

bool FilePutter::answersThisFile(const Command &reply) const
{
    // A late answer to a chunk of the previous put (its first send and its
    // resend both answered) arrives while this put waits: it names the other
    // file and says nothing about this one.
    if (reply.fileId == fileId_)
        return true;
    qDebug() << QStringLiteral("Ignoring file put reply for file 0x%1 while putting 0x%2")
                    .arg(reply.fileId, 4, 16, QLatin1Char('0'))
                    .arg(fileId_, 4, 16, QLatin1Char('0'));
    return false;
}

void FilePutter::onReply(const Command &reply)
{
    if (!busy_)
        return;
    // 64-bit arithmetic: offset plus length and the percentage cannot wrap.
    const std::uint64_t sent = packet_.offset;
    const std::uint64_t length = packet_.data.size();
    const std::uint64_t expected = sent + length;
    const std::uint64_t next = reply.offset;
    const auto size = static_cast<std::uint64_t>(fileSize_);

    // An answer of offset 0 to an empty chunk means the device closed the file. A zero-byte file
    // ends here after its first send, without a progress call.
    if (next == 0 && length == 0) {
        finish(true);
        return;
    }
    // Here the device claims bytes that were never sent, for example 700 after a chunk ending at
    // 600.
    if (next > expected) {
        qDebug() << QStringLiteral("File offset mismatch %1 instead of %2").arg(next).arg(expected);
        finish(false);
        return;
    }

    if (next < expected) {
        // Counts consecutive backward requests: the first three are resent and the fourth fails
        // the put. A reply matching the expected offset resets the count below.
        if (++resendCount_ > kMaxResends) {
            qDebug() << "Exceeded retransmissions of packet at" << next;
            finish(false);
            return;
        }
        qDebug() << QStringLiteral("Resending chunk at %1 instead of %2").arg(next).arg(expected);
        startSendingNextPacket(static_cast<std::uint32_t>(next));
        return;
    }

    resendCount_ = 0;
    // This is the acknowledged share, capped at 100: 256 of 600 bytes gives 25600/600 = 42, and an
    // empty file counts as 100.
    onProgress_(ProgressPercent(size == 0 ? 100 : std::min<std::uint64_t>(100, next * 100 / size)));
    // The caller's progress handler has now run; a put it left idle is not continued.
    if (!busy_)
        return;
    // Once the last data chunk is acknowledged, next equals size while length is nonzero, so the
    // empty closing chunk goes next. Only its acknowledgement at size ends in success.
    if (next != size || length != 0)
        startSendingNextPacket(static_cast<std::uint32_t>(next));
    else
        finish(true);
}

void FilePutter::finish(bool success)
{
    // The putter is idle before the handler runs, so the handler can start the next put without
    // being refused as busy.
    busy_ = 0;
    file_.close();
    // The handlers may start the next put, which replaces the stored ones.
    const std::function<void()> handler = success ? onComplete_ : onFailure_;
    handler();
}

} // namespace fwup
