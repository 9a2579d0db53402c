#pragma once

#include "device/session/device_info_getters.h"
#include "qysw/protocol/command_exchange.h"
#include "qysw/protocol/commands.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace fwup {

// Asks the device to restart with a SET of `Cmd` (no body), sent once. A
// device restarting at once may never answer, so silence for the whole wait
// counts as success, like an INF; an ERR reply, a busy exchange or an abort
// count as failure.
template <class Cmd>
class SoftwareResetRequester : public CorbleCommandExchange<Cmd>
{
public:
    SoftwareResetRequester(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                           const ExchangeSettings &exchange)
        : CorbleCommandExchange<Cmd>(controlCentre, exchange.maxAttempts, exchange.firstTimeoutMs,
                                     exchange.retryTimeoutMs)
    {
    }

    // Throws std::invalid_argument when a handler is empty. Exactly one handler is called: at once when a request is still in
    // flight, otherwise when the answer or the time-out comes.
    void start(const std::function<void()> &onSuccess, const std::function<void()> &onFailure)
    {
        using Reason = CorbleCommandExchangeBase::FailureReason;
        if (!onSuccess || !onFailure)
            throw std::invalid_argument("Handler functor can not be null");
        CorbleCommandExchange<Cmd>::start(
            {[] { return std::make_unique<Cmd>(qysw::corble::control::Mode::SET); },
             [onSuccess](const Cmd &) { onSuccess(); },
             [onSuccess, onFailure](Reason reason) { reason == Reason::TIMEOUT ? onSuccess() : onFailure(); }});
    }
};

// Restart into the application (message 0x05).
class SoftwareResetToApplicationRequester
    : public SoftwareResetRequester<qysw::corble::control::SoftwareResetCommand>
{
public:
    using SoftwareResetRequester::SoftwareResetRequester;
};

// Restart into the bootloader (message 0x13).
class SoftwareResetToBootloaderRequester
    : public SoftwareResetRequester<qysw::corble::control::SoftwareResetToBootloaderCommand>
{
public:
    using SoftwareResetRequester::SoftwareResetRequester;
};

} // namespace fwup
