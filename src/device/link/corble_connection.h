#pragma once

#include "qysw/protocol/control_centre.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>
#include <vector>

namespace fwup {

// Receiver of every frame a connection decodes during one pump.
class FrameHandler
{
public:
    virtual ~FrameHandler();

    // One received frame of any type. Frame types are unsigned bytes: 0xFF
    // (control messages) is 255, never -1.
    virtual void handleFrame(std::uint8_t frameType, const QByteArray &payload) = 0;
};

// A link to one device through which the rest of the program talks to it.
// Users attach control centres (held weakly), queue commands on them and call
// pump() repeatedly from a timer or a loop; a pump moves bytes and frames in
// both directions as far as the transport allows, never blocking.
//
// Connections are always held by std::shared_ptr. Handlers of attached
// centres run inside pump(); they may attach or detach centres and even drop
// their owner's reference to the connection while it pumps.
class CorbleConnection : public std::enable_shared_from_this<CorbleConnection>
{
public:
    virtual ~CorbleConnection();

    // One bounded pass of traffic: reads and decodes what arrived, hands
    // control messages to the attached centres, encodes and writes what is
    // queued.
    virtual void pump() = 0;

    // As pump(), and every received frame is also handed to `handler`, whatever
    // its type. The handler is used only during this call.
    virtual void pump(FrameHandler &handler) = 0;

    // Queues one raw frame; it leaves during a later pump, after the control
    // messages of the attached centres.
    virtual void send(std::uint8_t frameType, const QByteArray &payload) = 0;

    // Attaches a control centre (weakly) at the end of the list. A centre
    // attached twice receives every control message twice.
    virtual void addPortal(std::weak_ptr<qysw::corble::ControlCentre> centre);

    // Detaches every entry of `centre`. Expired entries count as null and are
    // removed only when `centre` is null.
    virtual void removePortal(const std::shared_ptr<qysw::corble::ControlCentre> &centre);

protected:
    CorbleConnection() = default;
    CorbleConnection(const CorbleConnection &) = delete;
    CorbleConnection &operator=(const CorbleConnection &) = delete;

    // The live centres in attachment order; expired entries are removed from
    // the list. The copies keep the centres alive while a caller dispatches to
    // them, so handlers may change the list meanwhile.
    std::vector<std::shared_ptr<qysw::corble::ControlCentre>> liveCentres();

    // Whether `centre` is still attached (a handler may have detached it
    // during a dispatch that started with it in the list).
    bool isAttached(const qysw::corble::ControlCentre *centre) const;

    // Hands one control message to every live centre, in attachment order.
    void dispatchControlMessage(const std::uint8_t *data, std::size_t length);

private:
    QList<std::weak_ptr<qysw::corble::ControlCentre>> centres_;
};

} // namespace fwup
