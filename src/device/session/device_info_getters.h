#pragma once

// One-question device getters: each asks a connected device one control
// question through its own command exchange and hands the decoded answer to a
// success handler, or calls a failure handler. Two of them poll while the
// device says that the value is not ready yet. None blocks; all advance when
// the control centre dispatches a reply or a timer fires, on the GUI thread.

#include "core/product_type.h"
#include "core/version.h"
#include "qysw/protocol/command_exchange.h"
#include "qysw/protocol/commands.h"
#include "qysw/protocol/control_centre.h"
#include "qysw/protocol/file_id.h"

#include <QDebug>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace fwup {

// Sends, first timeout and retry timeout of one getter's command exchange.
struct ExchangeSettings
{
    std::uint32_t maxAttempts;
    std::int64_t firstTimeoutMs;
    std::int64_t retryTimeoutMs;
};

// The product type is asked first and answered fast, so its first wait is short.
inline constexpr ExchangeSettings kProductTypeExchangeSettings{10, 250, 1000};
// Every other question.
inline constexpr ExchangeSettings kDeviceInfoExchangeSettings{10, 1000, 1000};

// A getter whose running query can be stopped. Owners hold getters by their
// concrete type.
class ICorbleDeviceInfoGetter
{
public:
    // Stops the running query; see each getter for which handler still runs.
    virtual void abort() = 0;

protected:
    ~ICorbleDeviceInfoGetter() = default;
};

// Common part of the getters that ask once: the exchange and abort, which
// ends an outstanding request with the failure handler, inside the call.
template <class Cmd>
class OneShotDeviceInfoGetter : public ICorbleDeviceInfoGetter
{
public:
    void abort() override { exchange_.abort(); }

protected:
    OneShotDeviceInfoGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                            const ExchangeSettings &settings)
        : exchange_(controlCentre, settings.maxAttempts, settings.firstTimeoutMs, settings.retryTimeoutMs)
    {
    }
    ~OneShotDeviceInfoGetter() = default;

    // Asks with `makeRequest`; the INF reply goes to `onReply`, any failure of
    // the exchange (busy, error reply, timeout, abort) to `onFailure`.
    void ask(std::function<std::unique_ptr<Cmd>()> makeRequest, std::function<void(const Cmd &)> onReply,
             const std::function<void()> &onFailure)
    {
        exchange_.start({std::move(makeRequest), std::move(onReply),
                         [onFailure](CorbleCommandExchangeBase::FailureReason) { onFailure(); }});
    }

    static std::unique_ptr<Cmd> getRequest()
    {
        return std::make_unique<Cmd>(qysw::corble::control::Mode::GET);
    }

private:
    CorbleCommandExchange<Cmd> exchange_;
};

// Asks the product type the device reports.
class ProductTypeGetter : public OneShotDeviceInfoGetter<qysw::corble::control::ProductTypeCommand>
{
public:
    explicit ProductTypeGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                               const ExchangeSettings &settings = kProductTypeExchangeSettings);
    virtual ~ProductTypeGetter();

    void start(const std::function<void(const qysw::corble::ProductTypeId &)> &onType,
               const std::function<void()> &onFailure);
};

// Asks the 16-byte serial number and hands it on as 32 lower-case hex digits.
class SerialNumberGetter : public OneShotDeviceInfoGetter<qysw::corble::control::SerialNumberCommand>
{
public:
    explicit SerialNumberGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                const ExchangeSettings &settings = kDeviceInfoExchangeSettings);

    void start(const std::function<void(const QString &)> &onSerial, const std::function<void()> &onFailure);
};

// Asks the software version of the device's application.
class SoftwareVersionGetter : public OneShotDeviceInfoGetter<qysw::corble::control::SoftwareVersionCommand>
{
public:
    explicit SoftwareVersionGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                   const ExchangeSettings &settings = kDeviceInfoExchangeSettings);

    void start(const std::function<void(Version)> &onVersion, const std::function<void()> &onFailure);
};

// Asks the hardware revision.
class HardwareRevisionGetter : public OneShotDeviceInfoGetter<qysw::corble::control::HardwareVersionCommand>
{
public:
    explicit HardwareRevisionGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                    const ExchangeSettings &settings = kDeviceInfoExchangeSettings);

    void start(const std::function<void(unsigned char)> &onRevision, const std::function<void()> &onFailure);
};

using FilePutLpdCommand = qysw::corble::control::FilePutLpdCommand<qysw::corble::control::LpdVector<unsigned short>>;

// Asks the device at which offset it wants the next bytes of a file.
class FilePutOffsetGetter : public OneShotDeviceInfoGetter<FilePutLpdCommand>
{
public:
    explicit FilePutOffsetGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                 const ExchangeSettings &settings = kDeviceInfoExchangeSettings);

    void start(const std::function<void(const unsigned &)> &onOffset, const std::function<void()> &onFailure,
               qysw::quenlar::FileId fileId);
};

// Common part of the getters that ask again while the device reports the value
// as not ready: at most maxPolls replies, pollIntervalMs apart. Each start
// gets the full number of polls.
template <class Cmd>
class PollingDeviceInfoGetter : public QObject, public ICorbleDeviceInfoGetter
{
public:
    // Aborts the exchange (an outstanding request ends with the failure
    // handler), then stops waiting for the next poll without calling anything.
    void abort() override
    {
        exchange_.abort();
        finish();
    }

protected:
    PollingDeviceInfoGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre, int maxPolls,
                            std::int64_t pollIntervalMs, const ExchangeSettings &settings)
        : exchange_(controlCentre, settings.maxAttempts, settings.firstTimeoutMs, settings.retryTimeoutMs)
        , maxPolls_(maxPolls)
        , pollIntervalMs_(pollIntervalMs)
    {
        pollTimer_.setSingleShot(true);
    }
    ~PollingDeviceInfoGetter() override = default;

    // Starts polling; every INF reply goes to `onReply` while the run lasts,
    // every exchange failure ends the run with `onFailure`. A getter already
    // running refuses: only this call's onFailure runs.
    void beginPolling(const std::function<void(const Cmd &)> &onReply, const std::function<void()> &onFailure)
    {
        if (state_ == kRunning) {
            qDebug() << "Attempt to start while busy";
            onFailure();
            return;
        }
        state_ = kRunning;
        pollCount_ = 0;
        run_ = std::make_shared<const Run>(Run{onReply, onFailure});
        QObject::disconnect(pollConnection_);
        pollConnection_ = QObject::connect(
            &pollTimer_, &QTimer::timeout, this,
            [this] {
                if (state_ == kRunning)
                    poll();
            },
            Qt::DirectConnection);
        poll();
    }

    // Counts a "not ready" reply and arms the next poll; false when the
    // getter has used up its polls and must give up.
    bool pollAgain()
    {
        ++pollCount_;
        if (pollCount_ < static_cast<std::uint32_t>(maxPolls_)) {
            pollTimer_.start(static_cast<int>(pollIntervalMs_));
            return true;
        }
        return false;
    }

    // Ends the run before its handler is called, so the handler may start again.
    void finish()
    {
        pollTimer_.stop();
        QObject::disconnect(pollConnection_);
        state_ = kIdle;
    }

private:
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kRunning = 1;

    struct Run
    {
        std::function<void(const Cmd &)> onReply;
        std::function<void()> onFailure;
    };

    void poll()
    {
        // The callbacks hold the run, so a handler that starts the getter
        // again cannot pull its own functors away while they run.
        const std::shared_ptr<const Run> run = run_;
        exchange_.start({[] { return std::make_unique<Cmd>(qysw::corble::control::Mode::GET); },
                         [this, run](const Cmd &reply) {
                             if (state_ == kRunning)
                                 run->onReply(reply);
                         },
                         [this, run](CorbleCommandExchangeBase::FailureReason) {
                             finish();
                             run->onFailure();
                         }});
    }

    std::int32_t state_ = kIdle;
    QTimer pollTimer_;
    std::uint32_t pollCount_ = 0;
    CorbleCommandExchange<Cmd> exchange_;
    int maxPolls_;
    std::int64_t pollIntervalMs_;
    std::shared_ptr<const Run> run_;
    QMetaObject::Connection pollConnection_;
};

// Asks the model variant; polls while the device answers 0 ("not ready").
// 255 means invalid and fails.
class ProductModelGetter : public PollingDeviceInfoGetter<qysw::corble::control::ProductModelCommand>
{
public:
    ProductModelGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre, int maxPolls,
                       std::int64_t pollIntervalMs, const ExchangeSettings &settings = kDeviceInfoExchangeSettings);

    // Throws std::invalid_argument ("Handler functors can not be null") when
    // either handler is empty. Exactly one handler runs per start, unless
    // abort finds the getter waiting between polls or it is destroyed first.
    void start(const std::function<void(unsigned char)> &onModel, const std::function<void()> &onFailure);
};

// Asks the validity of the upgradeable components; polls while the device's
// check is incomplete, and after maxPolls incomplete replies hands on the last
// flags with complete false (this never fails for being incomplete).
class UpgradeableComponentValidityGetter
    : public PollingDeviceInfoGetter<qysw::corble::control::UpgradeableComponentValidityCommand>
{
public:
    UpgradeableComponentValidityGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                       int maxPolls, std::int64_t pollIntervalMs,
                                       const ExchangeSettings &settings = kDeviceInfoExchangeSettings);

    // Throws std::invalid_argument ("Handler functors can not be null") when
    // either handler is empty.
    void start(const std::function<void(bool complete, unsigned validFlags, unsigned validMask)> &onValidity,
               const std::function<void()> &onFailure);
};

// Text of a 16-byte serial number: each byte as two lower-case hex digits.
QString serialNumberText(const std::array<std::uint8_t, 16> &serial);

} // namespace fwup
