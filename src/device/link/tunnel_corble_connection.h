#pragma once

#include "device/link/corble_connection.h"
#include "qysw/protocol/notifier.h"

#include <cstdint>
#include <memory>

namespace fwup {

// A connection to a device behind another device: frames travel as payload of
// tunnel data frames (0xF4) on the connection to the device in front.
class TunnelDeviceCorbleConnection : public CorbleConnection, public FrameHandler, public qysw::corble::Notifier
{
public:
    static constexpr std::uint8_t kDataFrameType = 0xF4;
    static constexpr std::uint8_t kSetupFrameType = 0xF5;
    // Channels and forwarding ports travel in four bits.
    static constexpr std::uint16_t kMaxChannel = 15;
    static constexpr std::uint8_t kOutboundBit = 0x10;
    static constexpr std::uint8_t kReservedBit = 0x20;
    static constexpr std::uint8_t kChannelMask = 0x0F;

    // `channel` is clamped to kMaxChannel.
    TunnelDeviceCorbleConnection(std::shared_ptr<CorbleConnection> inner, std::uint16_t channel, bool outbound,
                                 bool reserved = false);
    ~TunnelDeviceCorbleConnection() override;

    // Pumps the inner connection with this tunnel as its frame handler, then
    // queues every message of the attached centres on the inner connection.
    void pump() override;
    void pump(FrameHandler &handler) override;

    // Queues the frame on the inner connection, wrapped in a tunnel data frame.
    void send(std::uint8_t frameType, const QByteArray &payload) override;

    // Takes the inner connection's tunnel data frames of this channel.
    void handleFrame(std::uint8_t frameType, const QByteArray &payload) override;

    void notifyError(Category category, std::uint8_t code) override;
    void notifyEvent(Category category, std::uint8_t code, std::uint32_t count) override;

    // Queues the two set-up frames that open the tunnel on the inner connection.
    void queueSetupFrames(std::uint16_t forwardingPort);

    std::uint8_t channel() const { return channel_; }

private:
    std::uint8_t headerByte() const;
    void pumpWith(FrameHandler *handler);
    void flushControlCentres();

    bool reserved_;
    bool outbound_;
    std::uint8_t channel_;
    std::shared_ptr<CorbleConnection> inner_;
    FrameHandler *frameHandler_ = nullptr;
};

} // namespace fwup
