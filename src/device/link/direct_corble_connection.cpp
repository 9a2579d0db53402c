/*
 * Drives one device link. Each pump reads the endpoint and decodes into the attached centres and
 * the pump's frame handler, then encodes and writes outgoing frames. The centres' control messages
 * go before raw frames queued with send(). The mechanism holds the endpoint and codec, and this
 * object holds the byte buffers and the queue.
 */
#include "device/link/direct_corble_connection.h"

#include <cstring>

namespace fwup {

QuenlarDeviceCorbleConnection::QuenlarDeviceCorbleConnection(std::shared_ptr<ConnectionMechanism> mechanism)
    : mechanism_(std::move(mechanism))
{
}

QuenlarDeviceCorbleConnection::~QuenlarDeviceCorbleConnection() = default;

void QuenlarDeviceCorbleConnection::pump()
{
    frameHandler_ = nullptr;
    runCycles();
}

void QuenlarDeviceCorbleConnection::pump(FrameHandler &handler)
{
    frameHandler_ = &handler;
    runCycles();
    frameHandler_ = nullptr;
}

void QuenlarDeviceCorbleConnection::runCycles()
{
    // Centre handlers run inside decode and may drop the last outside
    // reference to this connection; stay alive until the pump returns.
    const auto keepAlive = weak_from_this().lock();
    // The local copy keeps endpoint and codec alive for the whole pump.
    const auto mechanism = mechanism_;
    if (!mechanism || !mechanism->endpoint || !mechanism->codec)
        return;
    qysw::corble::Endpoint &endpoint = *mechanism->endpoint;
    qysw::corble::Codec &codec = *mechanism->codec;

    bool rxIdle = false;
    bool txIdle = false;
    // The idle flags stay set once set, so the loop ends when each side has been idle in some
    // cycle, not necessarily the same one. Example: cycle 1 reads nothing and encodes a frame, and
    // cycle 2 writes it. If that write leaves the buffer empty and nothing else is waiting, cycle
    // 3 finds nothing to encode and the loop stops.
    for (int cycle = 0; cycle < kMaxCyclesPerPump && !(rxIdle && txIdle); ++cycle) {
        endpoint.read(*this, receiveBuffer_);
        if (receiveBuffer_.size() > 0) {
            codec.decode(*this, receiveBuffer_, frameBuffer_, *this);
            receiveBuffer_.clear();
        } else {
            rxIdle = true;
        }

        // No new frame is encoded while encoded bytes are still held.
        if (transmitBuffer_.size() > 0) {
            endpoint.write(*this, transmitBuffer_);
            continue;
        }
        std::uint8_t frameType = 0;
        qysw::corble::Buffer *payload = nullptr;
        if (!nextFrame(*this, frameType, payload)) {
            txIdle = true;
        } else if (!payload) {
            notifyError(PORTAL, kErrorFrameWithoutPayload);
        } else {
            codec.encode(*this, frameType, *payload, transmitBuffer_);
            // Emptied so that the shared payload buffer is ready for the next frame.
            payload->clear();
        }
    }
}

void QuenlarDeviceCorbleConnection::send(std::uint8_t frameType, const QByteArray &payload)
{
    frameQueue_.append(QueuedFrame{frameType, payload});
}

void QuenlarDeviceCorbleConnection::notifyError(Category, std::uint8_t) {}

void QuenlarDeviceCorbleConnection::notifyEvent(Category, std::uint8_t, std::uint32_t) {}

void QuenlarDeviceCorbleConnection::frameReceived(qysw::corble::Notifier &, std::uint8_t frameType,
                                                  const unsigned char *payload, std::uint32_t length)
{
    // A control message also reaches the pump's handler, after the centres.
    if (frameType == qysw::corble::ControlCentre::kControlFrameType)
        dispatchControlMessage(payload, length);
    if (FrameHandler *handler = frameHandler_)
        handler->handleFrame(frameType,
                             QByteArray(reinterpret_cast<const char *>(payload), static_cast<qsizetype>(length)));
}

bool QuenlarDeviceCorbleConnection::nextFrame(qysw::corble::Notifier &notifier, std::uint8_t &frameType,
                                              qysw::corble::Buffer *&payload)
{
    for (const auto &centre : liveCentres()) {
        // Centres are asked in attachment order, so an earlier centre with steady traffic goes
        // before later ones and before raw frames.
        if (centre->nextFrame(notifier, frameType, outgoingPayload_)) {
            payload = &outgoingPayload_;
            return true;
        }
    }
    if (frameQueue_.isEmpty())
        return false;

    const QueuedFrame frame = frameQueue_.takeFirst();
    outgoingPayload_.clear();
    const auto size = static_cast<std::uint32_t>(frame.payload.size());
    unsigned char *target = outgoingPayload_.prepare(notifier, size);
    // An empty raw frame still goes out, with a zero-length payload.
    if (size > 0)
        std::memcpy(target, frame.payload.constData(), size);
    outgoingPayload_.commit(notifier, size);
    frameType = frame.frameType;
    payload = &outgoingPayload_;
    return true;
}

} // namespace fwup
