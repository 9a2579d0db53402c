#include "device/link/tunnel_corble_connection.h"

#include "qysw/protocol/buffer.h"
#include "qysw/protocol/control_centre.h"

#include <algorithm>

namespace fwup {

namespace {

// First and second set-up frame: 0x42 opens the channel, 0x44 names the port
// the far device forwards to.
constexpr std::uint8_t kSetupOpen = 0x42;
constexpr std::uint8_t kSetupOpenTrailer = 0xA2;
constexpr std::uint8_t kSetupForward = 0x44;

std::uint8_t clampToChannel(std::uint16_t value)
{
    return static_cast<std::uint8_t>(std::min(value, TunnelDeviceCorbleConnection::kMaxChannel));
}

} // namespace

TunnelDeviceCorbleConnection::TunnelDeviceCorbleConnection(std::shared_ptr<CorbleConnection> inner,
                                                           std::uint16_t channel, bool outbound, bool reserved)
    : reserved_(reserved)
    , outbound_(outbound)
    , channel_(clampToChannel(channel))
    , inner_(std::move(inner))
{
}

TunnelDeviceCorbleConnection::~TunnelDeviceCorbleConnection() = default;

std::uint8_t TunnelDeviceCorbleConnection::headerByte() const
{
    return static_cast<std::uint8_t>((channel_ & kChannelMask) | (outbound_ ? kOutboundBit : 0)
                                     | (reserved_ ? kReservedBit : 0));
}

void TunnelDeviceCorbleConnection::queueSetupFrames(std::uint16_t forwardingPort)
{
    if (!inner_)
        return;
    const char open[] = {char(kSetupOpen), char(channel_), char(kSetupOpenTrailer)};
    const char forward[] = {char(kSetupForward), char(channel_), char(clampToChannel(forwardingPort))};
    inner_->send(kSetupFrameType, QByteArray(open, sizeof open));
    inner_->send(kSetupFrameType, QByteArray(forward, sizeof forward));
}

void TunnelDeviceCorbleConnection::pump()
{
    pumpWith(nullptr);
}

void TunnelDeviceCorbleConnection::pump(FrameHandler &handler)
{
    pumpWith(&handler);
}

void TunnelDeviceCorbleConnection::pumpWith(FrameHandler *handler)
{
    // Handlers run inside the inner pump and may drop the last outside
    // references to this tunnel; keep both connections until the pump returns.
    const auto keepAlive = weak_from_this().lock();
    const auto inner = inner_;
    frameHandler_ = handler;
    if (inner)
        inner->pump(*this);
    flushControlCentres();
    frameHandler_ = nullptr;
}

void TunnelDeviceCorbleConnection::send(std::uint8_t frameType, const QByteArray &payload)
{
    if (!inner_)
        return;
    QByteArray wrapped;
    wrapped.reserve(payload.size() + 2);
    wrapped.append(char(headerByte()));
    wrapped.append(char(frameType));
    wrapped.append(payload);
    inner_->send(kDataFrameType, wrapped);
}

void TunnelDeviceCorbleConnection::handleFrame(std::uint8_t frameType, const QByteArray &payload)
{
    if (frameType != kDataFrameType || payload.size() < 2)
        return;
    const auto header = static_cast<std::uint8_t>(payload.at(0));
    // Frames coming back to us have the outbound bit clear, whichever way this
    // tunnel points.
    if ((header & kOutboundBit) != 0 || (header & kChannelMask) != channel_)
        return;
    const auto tunnelledType = static_cast<std::uint8_t>(payload.at(1));
    const QByteArray body = payload.mid(2);
    if (tunnelledType == qysw::corble::ControlCentre::kControlFrameType)
        dispatchControlMessage(reinterpret_cast<const std::uint8_t *>(body.constData()),
                               static_cast<std::size_t>(body.size()));
    if (FrameHandler *handler = frameHandler_)
        handler->handleFrame(tunnelledType, body);
}

void TunnelDeviceCorbleConnection::flushControlCentres()
{
    // Unlike a direct connection, a tunnel drains every queued control message
    // on each pump; they leave at the inner connection's next pump.
    qysw::corble::StdVectorBuffer message;
    for (const auto &centre : liveCentres()) {
        std::uint8_t frameType = 0;
        while (centre->nextFrame(*this, frameType, message)) {
            send(qysw::corble::ControlCentre::kControlFrameType,
                 QByteArray(reinterpret_cast<const char *>(message.data()), static_cast<qsizetype>(message.size())));
            message.clear();
        }
    }
}

void TunnelDeviceCorbleConnection::notifyError(Category, std::uint8_t) {}

void TunnelDeviceCorbleConnection::notifyEvent(Category, std::uint8_t, std::uint32_t) {}

} // namespace fwup
