#pragma once

#include "qysw/protocol/codec.h"

#include <QJsonObject>
#include <QUuid>

#include <cstdint>

namespace fwup {

// Carries frames through the local device-API service: one compact JSON
// object per line, frames as Base64. The first frame sent also asks the
// service to connect to the device; received frames arrive as "rxFrame"
// notifications. The connect state is only recorded: it never holds frames.
class QLP3PAPICodec : public qysw::corble::Codec
{
public:
    enum ConnectState : std::int32_t {
        CONNECT_NOT_SENT = 1,
        CONNECT_AWAITED = 2,
        CONNECTED = 3,
        CONNECT_REFUSED = 4,
    };

    // Longest line kept, in bytes; frames are far smaller. A longer line is
    // dropped and reported as (CODEC, kErrorLineStoreRefused).
    static constexpr std::uint32_t kMaxLineBytes = 1024 * 1024;
    // Codec error codes.
    static constexpr std::uint8_t kErrorLineStoreRefused = 1;
    static constexpr std::uint8_t kErrorUnusableLine = 6;

    explicit QLP3PAPICodec(const QUuid &device);
    ~QLP3PAPICodec() override;

    // Handles every complete line of `input` and of what `lineStore` kept from
    // earlier calls; an unfinished line waits in `lineStore` for its "\n".
    void decode(qysw::corble::Notifier &notifier, qysw::corble::Buffer &input, qysw::corble::Buffer &lineStore,
                qysw::corble::FramePortal &portal) override;

    // Appends the frame request line (preceded, the first time, by the connect
    // request line) to `output`. A line the output has no room for is dropped.
    void encode(qysw::corble::Notifier &notifier, std::uint8_t frameType, const qysw::corble::Buffer &payload,
                qysw::corble::Buffer &output) override;

    ConnectState connectState() const { return state_.connectState; }
    std::uint32_t requestCounter() const { return state_.requestCounter; }
    QUuid device() const { return state_.device; }

private:
    struct State
    {
        ConnectState connectState = CONNECT_NOT_SENT;
        std::uint32_t requestCounter = 0;
        QUuid device;
        // Id of the connect request, which its response must carry.
        std::uint32_t connectRequestId = 0;
        // Bytes of the line store already searched for "\n".
        std::uint32_t scannedBytes = 0;
        // Dropping the rest of an over-long line, up to its "\n".
        bool discardingLine = false;
    };

    std::uint32_t nextRequestId();
    void writeRequest(qysw::corble::Notifier &notifier, const QString &name, const QJsonObject &parameters,
                      qysw::corble::Buffer &output);
    void handleLine(qysw::corble::Notifier &notifier, const QByteArray &line, qysw::corble::FramePortal &portal);
    void checkConnectResponse(const QJsonObject &message);
    void handleNotification(qysw::corble::Notifier &notifier, const QJsonObject &message, const QByteArray &line,
                            qysw::corble::FramePortal &portal);

    State state_;
};

} // namespace fwup
