#pragma once

#include "core/product_type.h"
#include "core/version.h"
#include "device/session/device_info_getters.h"
#include "device/login/operator_user_login_agent.h"
#include "device/login/user_login_agent.h"
#include "qysw/protocol/control_centre.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace fwup {

// An asynchronous collection of what identification needs to know about the
// application running on a device.
class ICorbleApplicationInquirer
{
public:
    // Ends a running inquiry without calling either of its handlers.
    virtual void abort() = 0;

protected:
    ~ICorbleApplicationInquirer() = default;
};

// Poll counts and timings of one inquiry; tests shorten them.
struct InquiryTimings
{
    ExchangeSettings exchange = kDeviceInfoExchangeSettings;
    int modelMaxPolls = 5;
    std::int64_t modelPollIntervalMs = 1000;
    int validityMaxPolls = 45;
    std::int64_t validityPollIntervalMs = 1000;
    LoginTimings login;
};

// Asks a two-core accessory's application, one question after the other:
// software version, hardware revision, serial number, product model, then logs
// in as operator with the model's password, then asks the validity of the
// upgradeable components. Never blocks; each step runs in the handler of the
// step before, on the GUI thread.
class ToskarCorbleApplicationInquirer final : public ICorbleApplicationInquirer
{
public:
    struct ApplicationDetails
    {
        Version softwareVersion;
        std::uint8_t hardwareRevision = 0;
        // 32 lower-case hex digits.
        QString serialNumber;
        std::uint8_t productModel = 0;
        // Whether the device finished checking its components.
        bool validityComplete = false;
        std::uint32_t validFlags = 0;
        std::uint32_t validMask = 0;
    };

    explicit ToskarCorbleApplicationInquirer(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                             const InquiryTimings &timings = {});

    // Throws std::invalid_argument ("Handler functors can not be null") when a
    // handler is empty. While an inquiry runs, only this call's onFailure runs.
    // Otherwise exactly one handler runs when the inquiry ends, after the
    // inquirer is idle again (unless abort comes first or the inquirer is
    // destroyed). onSuccess gets the inquirer's own record, valid for the call.
    // `productType` selects the login password.
    void start(qysw::corble::ProductTypeId productType,
               const std::function<void(const ApplicationDetails &)> &onSuccess,
               const std::function<void()> &onFailure);

    // Stops the getters; a login in progress runs to its end, but nothing of
    // this inquiry follows it.
    void abort() override;

    // The details of the current or last inquiry.
    const ApplicationDetails &details() const { return details_; }

private:
    // Shared with the connection's other users; declared first so that it
    // outlives the login agent, which removes its handlers from it.
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    HardwareRevisionGetter hardwareRevisionGetter_;
    ProductModelGetter productModelGetter_;
    SerialNumberGetter serialNumberGetter_;
    SoftwareVersionGetter softwareVersionGetter_;
    UpgradeableComponentValidityGetter validityGetter_;
    ApplicationDetails details_;
    std::int32_t running_ = 0;
    OperatorUserLoginAgent loginAgent_;
};

} // namespace fwup
