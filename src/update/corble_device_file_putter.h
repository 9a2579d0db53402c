#pragma once

#include "device/link/corble_connection.h"
#include "qysw/protocol/commands.h"
#include "qysw/protocol/control_centre.h"
#include "qysw/protocol/file_id.h"
#include "update/file_put_budget.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace fwup {

// The waits of a blocking device file put.
struct DeviceFilePutTimings
{
    // After a chunk is sent and the device stays silent, the offset is asked
    // again once each of these has passed since that chunk; after the last
    // question the put gives up.
    std::array<std::int64_t, 7> retryDelaysMs{50, 100, 200, 800, 3200, 6400, 12800};
    // The blocking loop sleeps in the event loop at most this long between
    // two steps, so that waiting for the device spins no core.
    int stepIntervalMs = 1;
};

// Writes one local file into one file of a device with FilePutLpd messages
// it sends itself: the device names the offset it wants next in each INF
// reply, the putter sends the chunk there and ends the file with an empty
// chunk. putFile blocks its caller, processing events while it waits, so other
// code may run re-entrantly during a put.
class CorbleDeviceFilePutter : public QObject
{
    Q_OBJECT

public:
    enum StateId : int {
        IDLE = 0,
        ISSUE_FILE_PUT_LPD = 1,
        WAIT_FOR_FILE_PUT = 2,
        COMPLETE = 3,
        ERROR = 4,
    };

    using Command = qysw::corble::control::FilePutLpdCommand<>;

    // "IDLE" ... "ERROR"; "?INVALID_STATE?" for any other value.
    static QString stateName(int state);

    // `chunkSize`: the most file bytes per message (at least 1).
    CorbleDeviceFilePutter(qysw::quenlar::FileId fileId, std::uint16_t chunkSize,
                           const DeviceFilePutTimings &timings = {});
    ~CorbleDeviceFilePutter() override;

    // Puts the file at `path` into the device behind `connection` and returns
    // once the put has ended: true when the device confirmed the whole file.
    // False when the file cannot be opened (nothing is sent), a chunk cannot
    // be read, the device stopped answering, the sends the device asked for
    // would pass the put's FilePutBudget, or a put is already under way (a
    // re-entrant call from the events processed while waiting).
    bool putFile(CorbleConnection &connection, const QString &path);
    // As putFile, with the bytes of `source` (open for reading, seekable) in
    // place of a file.
    bool put(CorbleConnection &connection, QIODevice &source);

    StateId state() const { return state_; }

signals:
    // The share of the file the device has taken, 0 to 100, after each reply
    // that leads to a send.
    void filePutProgress(int percent);

private:
    bool isComplete() const { return state_ == COMPLETE; }
    bool isRunning() const { return state_ < COMPLETE && state_ != IDLE; }

    void advance();
    void transition(StateId next);
    bool sendNextChunk();
    void issueGetFilePutLpd();
    // Sends a SET of `chunk` at offset_; false, with nothing sent, when the
    // put's FilePutBudget is spent.
    bool sendFilePutLpd(const qysw::corble::control::LpdVector<unsigned short> &chunk);
    void onFilePutLpd(std::unique_ptr<Command> &&reply);
    void reportProgress();

    qysw::quenlar::FileId fileId_;
    std::uint16_t chunkSize_;
    DeviceFilePutTimings timings_;
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    StateId state_ = IDLE;
    QFile file_;
    // The bytes being put: file_ or a caller's device.
    QIODevice *source_ = nullptr;
    std::uint64_t offset_ = 0;
    bool finalChunkSent_ = false;
    bool deviceReportedComplete_ = false;
    // Offset questions since the last chunk was sent.
    int retries_ = 0;
    FilePutBudget budget_;
    QElapsedTimer responseTimer_;
};

} // namespace fwup
