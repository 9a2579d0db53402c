#include "update/corble_device_file_putter.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace fwup {

using qysw::corble::control::CorbleError;
using qysw::corble::control::Mode;

namespace {

constexpr int kMaxQuestions = static_cast<int>(std::tuple_size<decltype(DeviceFilePutTimings::retryDelaysMs)>::value);

} // namespace

QString CorbleDeviceFilePutter::stateName(int state)
{
    switch (state) {
    case IDLE:
        return QStringLiteral("IDLE");
    case ISSUE_FILE_PUT_LPD:
        return QStringLiteral("ISSUE_FILE_PUT_LPD");
    case WAIT_FOR_FILE_PUT:
        return QStringLiteral("WAIT_FOR_FILE_PUT");
    case COMPLETE:
        return QStringLiteral("COMPLETE");
    case ERROR:
        return QStringLiteral("ERROR");
    default:
        return QStringLiteral("?INVALID_STATE?");
    }
}

CorbleDeviceFilePutter::CorbleDeviceFilePutter(qysw::quenlar::FileId fileId, std::uint16_t chunkSize,
                                               const DeviceFilePutTimings &timings)
    : fileId_(fileId)
    , chunkSize_(std::max<std::uint16_t>(chunkSize, 1))
    , timings_(timings)
    , controlCentre_(std::make_shared<qysw::corble::ControlCentre>())
{
    controlCentre_->setHandler<Command>(
        [this](std::unique_ptr<Command> &&reply) { onFilePutLpd(std::move(reply)); });
}

CorbleDeviceFilePutter::~CorbleDeviceFilePutter() = default;

bool CorbleDeviceFilePutter::putFile(CorbleConnection &connection, const QString &path)
{
    if (isRunning()) {
        qWarning() << "File put already in progress; refusing to put" << path;
        return false;
    }
    file_.close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly)) {
        qWarning() << "Could not open" << path << "for reading:" << file_.errorString();
        return false;
    }
    const bool complete = put(connection, file_);
    file_.close();
    return complete;
}

bool CorbleDeviceFilePutter::put(CorbleConnection &connection, QIODevice &source)
{
    if (isRunning()) {
        qWarning() << "File put already in progress";
        return false;
    }
    source_ = &source;
    connection.addPortal(controlCentre_);

    state_ = ISSUE_FILE_PUT_LPD;
    source_->seek(0);
    offset_ = 0;
    retries_ = 0;
    budget_.reset(static_cast<std::uint64_t>(source_->size()), chunkSize_);
    finalChunkSent_ = false;
    deviceReportedComplete_ = false;

    // Waiting for the device sleeps in the event loop: the timer wakes it for
    // the next step when no other event comes first.
    QTimer wakeUp;
    wakeUp.start(timings_.stepIntervalMs);
    QEventLoop loop;
    while (isRunning()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
        advance();
        connection.pump();
    }
    wakeUp.stop();

    connection.removePortal(controlCentre_);
    source_ = nullptr;
    return isComplete();
}

void CorbleDeviceFilePutter::advance()
{
    switch (state_) {
    case ISSUE_FILE_PUT_LPD:
        transition(sendNextChunk() ? WAIT_FOR_FILE_PUT : ERROR);
        break;
    case WAIT_FOR_FILE_PUT:
        if (deviceReportedComplete_) {
            transition(COMPLETE);
        } else if (retries_ >= kMaxQuestions) {
            // Counted before the delay table is read: it has one entry per question.
            qWarning() << "Command retry exceeded, giving up";
            transition(ERROR);
        } else if (responseTimer_.elapsed() > timings_.retryDelaysMs[static_cast<std::size_t>(retries_)]) {
            qDebug() << "Retrying with GET file put LPD. Last index" << offset_;
            ++retries_;
            // The timer keeps running: every delay counts from the last chunk sent.
            issueGetFilePutLpd();
        }
        break;
    default:
        break;
    }
}

void CorbleDeviceFilePutter::transition(StateId next)
{
    qDebug() << "Transition" << stateName(state_) << "->" << stateName(next);
    retries_ = 0;
    state_ = next;
}

bool CorbleDeviceFilePutter::sendNextChunk()
{
    responseTimer_.restart();
    const qint64 size = source_->size();
    if (offset_ < static_cast<std::uint64_t>(size)) {
        if (!source_->seek(static_cast<qint64>(offset_))) {
            qWarning() << "Failed to seek to" << offset_ << "-" << source_->errorString();
            return false;
        }
        qysw::corble::control::LpdVector<unsigned short> chunk(chunkSize_);
        const qint64 read = source_->read(reinterpret_cast<char *>(chunk.data()), chunkSize_);
        if (read < 0) {
            qWarning() << "Failed to read chunk from firmware file:" << source_->errorString();
            return false;
        }
        chunk.resize(static_cast<std::size_t>(read));
        // The file goes on from here: it has to be ended again, whatever was
        // sent before (a device may name an offset inside the file after the
        // empty chunk).
        finalChunkSent_ = false;
        return sendFilePutLpd(chunk);
    }
    qDebug() << "Finished writing firmware to device";
    finalChunkSent_ = true;
    return sendFilePutLpd({});
}

bool CorbleDeviceFilePutter::sendFilePutLpd(const qysw::corble::control::LpdVector<unsigned short> &chunk)
{
    // Every SET counts, the closing chunk and a single byte included: a device
    // that steps back to the last byte after each closing chunk must not loop
    // for ever.
    if (!budget_.take()) {
        qWarning().noquote() << budget_.exhaustedText(offset_, chunk.size());
        return false;
    }
    auto command = std::make_unique<Command>(Mode::SET);
    command->fileId = fileId_;
    command->offset = static_cast<std::uint32_t>(offset_);
    command->data = chunk;
    controlCentre_->send(command, qysw::corble::ControlCentre::NORMAL);
    return true;
}

void CorbleDeviceFilePutter::issueGetFilePutLpd()
{
    qDebug() << "GET file put LPD";
    auto command = std::make_unique<Command>(Mode::GET);
    command->fileId = fileId_;
    controlCentre_->send(command, qysw::corble::ControlCentre::NORMAL);
}

void CorbleDeviceFilePutter::onFilePutLpd(std::unique_ptr<Command> &&reply)
{
    if (reply->mode == Mode::ERR) {
        qDebug() << "Received ERR command : " << static_cast<int>(reply->error);
        qDebug() << "Offset comparison: " << offset_ << reply->offset;
        offset_ = reply->offset;
        switch (reply->error) {
        case CorbleError::UNHANDLED:
            qDebug() << "File put LPD unhandled, is this device a bootloader?";
            break;
        case CorbleError::UNAUTHORISED:
            qDebug() << "File put LPD unauthorised, is this device logged in as operator?";
            break;
        case CorbleError::PARAMETER:
            qDebug() << "File put LPD parameter, is this device sending the correct offset?";
            issueGetFilePutLpd();
            break;
        default:
            break;
        }
        return;
    }
    if (reply->mode != Mode::INF || reply->fileId != fileId_ || !isRunning()) {
        qDebug() << "Received unexpected " << qysw::corble::control::modeName(reply->mode);
        return;
    }
    const std::uint64_t size = source_ ? static_cast<std::uint64_t>(source_->size()) : 0;
    if (!finalChunkSent_ || (reply->offset != 0 && reply->offset < size)) {
        offset_ = reply->offset;
        retries_ = 0;
        if (!sendNextChunk()) {
            // Asking again would only lead to the same failing read, or to
            // a chunk the budget refuses again.
            transition(ERROR);
            return;
        }
        reportProgress();
        return;
    }
    qDebug() << "INF Finished writing firmware to device";
    deviceReportedComplete_ = true;
}

void CorbleDeviceFilePutter::reportProgress()
{
    const qint64 size = source_->size();
    int percent = 100;
    if (size > 0) {
        // Clamped before the conversion: an offset far past the end (the
        // device names any 32-bit value) does not fit an int as a percentage.
        const float share = static_cast<float>(offset_) / static_cast<float>(size) * 100.0f;
        percent = static_cast<int>(std::clamp(share, 0.0f, 100.0f));
    }
    emit filePutProgress(percent);
}

} // namespace fwup
