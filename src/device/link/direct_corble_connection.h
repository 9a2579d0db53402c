#pragma once

#include "device/link/connection_mechanism_factory.h"
#include "device/link/corble_connection.h"
#include "qysw/protocol/buffer.h"
#include "qysw/protocol/frame_portal.h"
#include "qysw/protocol/notifier.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>

namespace fwup {

// A connection straight to a device over a connection mechanism: the pump
// reads the endpoint, decodes into the attached control centres (and the pump's
// frame handler), and encodes and writes control messages first, then raw
// frames queued with send().
class QuenlarDeviceCorbleConnection : public CorbleConnection,
                                      public qysw::corble::FramePortal,
                                      public qysw::corble::Notifier
{
public:
    // At most this many read-then-write cycles run per pump, so that a busy
    // device cannot hold the GUI thread.
    static constexpr int kMaxCyclesPerPump = 5;
    // Reported when a portal offers a frame without a payload buffer.
    static constexpr std::uint8_t kErrorFrameWithoutPayload = 4;

    explicit QuenlarDeviceCorbleConnection(std::shared_ptr<ConnectionMechanism> mechanism);
    ~QuenlarDeviceCorbleConnection() override;

    void pump() override;
    void pump(FrameHandler &handler) override;
    void send(std::uint8_t frameType, const QByteArray &payload) override;

    // Link problems only show as missing replies; reports are ignored.
    void notifyError(Category category, std::uint8_t code) override;
    void notifyEvent(Category category, std::uint8_t code, std::uint32_t count) override;

    // Called by the codec during decode: control messages (0xFF) go to the
    // attached centres, every frame to the pump's handler.
    void frameReceived(qysw::corble::Notifier &notifier, std::uint8_t frameType, const unsigned char *payload,
                       std::uint32_t length) override;

    // The next frame to encode: a control message of the first centre that has
    // one, else the oldest queued raw frame.
    bool nextFrame(qysw::corble::Notifier &notifier, std::uint8_t &frameType,
                   qysw::corble::Buffer *&payload) override;

private:
    struct QueuedFrame
    {
        std::uint8_t frameType;
        QByteArray payload;
    };

    void runCycles();

    qysw::corble::StdVectorBuffer frameBuffer_;
    qysw::corble::StdVectorBuffer transmitBuffer_;
    qysw::corble::StdVectorBuffer receiveBuffer_;
    std::shared_ptr<ConnectionMechanism> mechanism_;
    qysw::corble::StdVectorBuffer outgoingPayload_;
    QList<QueuedFrame> frameQueue_;
    FrameHandler *frameHandler_ = nullptr;
};

} // namespace fwup
