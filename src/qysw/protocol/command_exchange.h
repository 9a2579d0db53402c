#pragma once

#include "qysw/protocol/commands.h"
#include "qysw/protocol/control_centre.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace fwup {

// Qt side of every command exchange: carries the failure reasons, registered
// with the meta-object system so that their names are known at run time.
class CorbleCommandExchangeBase : public QObject
{
    Q_OBJECT

public:
    enum class FailureReason {
        ABORTED = 0,
        BUSY = 1,
        CORBLE_ERROR = 2,
        TIMEOUT = 3,
        UNAUTHORISED = 4,
    };
    Q_ENUM(FailureReason)

    CorbleCommandExchangeBase();
    ~CorbleCommandExchangeBase() override;
};

// Name of a command in the exchange's log lines.
template <class Cmd>
constexpr const char *corbleCommandName()
{
    namespace c = qysw::corble::control;
    if constexpr (std::is_same_v<Cmd, c::FilePutLpdCommand<c::LpdVector<unsigned short>>>)
        return "File Put LPD";
    else if constexpr (std::is_same_v<Cmd, c::ProductTypeCommand>)
        return "Product Type";
    else if constexpr (std::is_same_v<Cmd, c::ProductModelCommand>)
        return "Product Model";
    else if constexpr (std::is_same_v<Cmd, c::SerialNumberCommand>)
        return "Serial Number";
    else if constexpr (std::is_same_v<Cmd, c::SoftwareResetCommand>)
        return "Software Reset";
    else if constexpr (std::is_same_v<Cmd, c::HardwareVersionCommand>)
        return "Hardware Version";
    else if constexpr (std::is_same_v<Cmd, c::SoftwareVersionCommand>)
        return "Software Version";
    else if constexpr (std::is_same_v<Cmd, c::StoreUserSettingsRecordCommand>)
        return "Store User Settings Record";
    else if constexpr (std::is_same_v<Cmd, c::SoftwareResetToBootloaderCommand>)
        return "Software Reset to Bootloader";
    else if constexpr (std::is_same_v<Cmd, c::UpgradeableComponentValidityCommand>)
        return "Upgradeable Component Validity";
    else
        static_assert(!std::is_same_v<Cmd, Cmd>, "no exchange is made for this command");
}

// One request/response transaction of one command with a device: queues the
// request on the control centre, waits for an INF answer (matched by channel
// and id, and by the transaction's isAnswer when it has one) on a single-shot
// timer, resends after each timeout up to maxAttempts sends, and ends with
// exactly one callback, called after the exchange has returned to idle (so a
// callback may start it again or destroy it). Destroying a busy exchange ends
// its transaction without a callback.
template <class Cmd>
class CorbleCommandExchange : public CorbleCommandExchangeBase
{
public:
    struct ExchangeCallbacks
    {
        // A fresh request; called for every send. Returning null sends nothing
        // that time, but the response timer still runs.
        std::function<std::unique_ptr<Cmd>()> makeRequest;
        // The INF answer; the object lives only for the call.
        std::function<void(const Cmd &)> onResponse;
        std::function<void(FailureReason)> onFailure;
        // Whether an INF reply answers this transaction; empty: every INF
        // does. A reply it refuses is ignored like a GET or SET: the response
        // timer keeps running and no resend follows from it. Optional, and it
        // must not use the exchange.
        std::function<bool(const Cmd &)> isAnswer;
    };

    // `controlCentre` must not be null. A transaction sends at most
    // max(1, maxAttempts) times; the first send waits firstTimeoutMs for an
    // answer, every resend retryTimeoutMs.
    CorbleCommandExchange(std::shared_ptr<qysw::corble::ControlCentre> controlCentre, std::uint32_t maxAttempts,
                          std::int64_t firstTimeoutMs, std::int64_t retryTimeoutMs)
        : controlCentre_(std::move(controlCentre))
        , maxAttempts_(maxAttempts)
        , firstTimeoutMs_(firstTimeoutMs)
        , retryTimeoutMs_(retryTimeoutMs)
    {
        responseTimer_.setSingleShot(true);
    }

    ~CorbleCommandExchange() override
    {
        if (controlCentre_)
            controlCentre_->template clearHandler<Cmd>();
    }

    // Starts a transaction. Throws std::invalid_argument when a callback is
    // empty (also while busy). While busy, calls callbacks.onFailure(BUSY)
    // before returning and leaves the running transaction alone. Otherwise the
    // outcome arrives later, never from inside start.
    void start(const ExchangeCallbacks &callbacks)
    {
        if (!callbacks.makeRequest || !callbacks.onResponse || !callbacks.onFailure)
            throw std::invalid_argument("Handler functor can not be null");
        if (busy_ == 1) {
            qDebug() << "Attempt to start while busy";
            callbacks.onFailure(FailureReason::BUSY);
            return;
        }
        callbacks_ = std::make_shared<const ExchangeCallbacks>(callbacks);
        busy_ = 1;
        ++transaction_;
        controlCentre_->template setHandler<Cmd>([this](std::unique_ptr<Cmd> &&reply) { onReply(*reply); });
        timeoutConnection_ =
            QObject::connect(&responseTimer_, &QTimer::timeout, &responseTimer_, [this] { onTimeout(); },
                             Qt::DirectConnection);
        sendRequest();
    }

    // Ends a running transaction with onFailure(ABORTED); nothing while idle.
    void abort()
    {
        if (busy_ != 1)
            return;
        const auto callbacks = finish();
        callbacks->onFailure(FailureReason::ABORTED);
    }

private:
    static constexpr const char *kCommandName = corbleCommandName<Cmd>();

    void sendRequest()
    {
        if (busy_ != 1)
            return;
        const auto callbacks = callbacks_;
        const std::uint64_t transaction = transaction_;
        const std::unique_ptr<Cmd> request = callbacks->makeRequest();
        // makeRequest may have ended this transaction (abort) and even begun another.
        if (busy_ != 1 || transaction != transaction_)
            return;
        if (request)
            controlCentre_->send(request, qysw::corble::ControlCentre::NORMAL);
        responseTimer_.start(timerInterval(attempts_ == 0 ? firstTimeoutMs_ : retryTimeoutMs_));
    }

    void onReply(const Cmd &reply)
    {
        if (busy_ != 1)
            return;
        using qysw::corble::control::CorbleError;
        using qysw::corble::control::Mode;
        if (reply.mode == Mode::INF) {
            if (callbacks_->isAnswer && !callbacks_->isAnswer(reply))
                return;
            const auto callbacks = finish();
            callbacks->onResponse(reply);
        } else if (reply.mode == Mode::ERR) {
            qDebug() << QStringLiteral("Received error %1 to %2")
                            .arg(QLatin1String(qysw::corble::control::corbleErrorName(reply.error)),
                                 QLatin1String(kCommandName));
            const FailureReason reason = reply.error == CorbleError::UNAUTHORISED ? FailureReason::UNAUTHORISED
                                                                                  : FailureReason::CORBLE_ERROR;
            const auto callbacks = finish();
            callbacks->onFailure(reason);
        }
        // GET and SET messages are not answers, nor INF replies that isAnswer
        // refuses: the timer keeps running.
    }

    void onTimeout()
    {
        if (busy_ != 1)
            return;
        qDebug() << "Timed out waiting for reseponse to " << kCommandName;
        ++attempts_;
        if (attempts_ < maxAttempts_) {
            qDebug() << "Resending.";
            sendRequest();
            return;
        }
        qDebug() << "Giving Up.";
        const auto callbacks = finish();
        callbacks->onFailure(FailureReason::TIMEOUT);
    }

    // Returns the exchange to idle and hands back the ending transaction's
    // callbacks, which the caller keeps alive for its final call.
    std::shared_ptr<const ExchangeCallbacks> finish()
    {
        responseTimer_.stop();
        QObject::disconnect(timeoutConnection_);
        busy_ = 0;
        attempts_ = 0;
        return std::move(callbacks_);
    }

    static int timerInterval(std::int64_t ms)
    {
        if (ms < 0)
            return 0;
        return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
    }

    std::uint32_t busy_ = 0;
    std::uint32_t attempts_ = 0;
    QTimer responseTimer_;
    // Callbacks of the running transaction; null while idle.
    std::shared_ptr<const ExchangeCallbacks> callbacks_;
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    std::uint32_t maxAttempts_;
    std::int64_t firstTimeoutMs_;
    std::int64_t retryTimeoutMs_;
    QMetaObject::Connection timeoutConnection_;
    // Counts accepted starts.
    std::uint64_t transaction_ = 0;
};

extern template class CorbleCommandExchange<
    qysw::corble::control::FilePutLpdCommand<qysw::corble::control::LpdVector<unsigned short>>>;
extern template class CorbleCommandExchange<qysw::corble::control::ProductTypeCommand>;
extern template class CorbleCommandExchange<qysw::corble::control::ProductModelCommand>;
extern template class CorbleCommandExchange<qysw::corble::control::SerialNumberCommand>;
extern template class CorbleCommandExchange<qysw::corble::control::SoftwareResetCommand>;
extern template class CorbleCommandExchange<qysw::corble::control::HardwareVersionCommand>;
extern template class CorbleCommandExchange<qysw::corble::control::SoftwareVersionCommand>;
extern template class CorbleCommandExchange<qysw::corble::control::StoreUserSettingsRecordCommand>;
extern template class CorbleCommandExchange<qysw::corble::control::SoftwareResetToBootloaderCommand>;
extern template class CorbleCommandExchange<qysw::corble::control::UpgradeableComponentValidityCommand>;

} // namespace fwup
