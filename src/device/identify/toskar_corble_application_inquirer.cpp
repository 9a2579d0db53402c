/*
 * Gathers a device's application details by chaining questions, each started from the previous
 * one's success. The order is software version, hardware revision, serial number and product
 * model, then the operator login for that model, then the component validity check. All getters
 * and the login agent share one control centre. running_ gates every callback, so after a failure,
 * success or abort() any late report is ignored. At most one of onSuccess or onFailure runs per
 * started inquiry.
 */
#include "device/identify/toskar_corble_application_inquirer.h"

#include <QDebug>

#include <stdexcept>

namespace fwup {

ToskarCorbleApplicationInquirer::ToskarCorbleApplicationInquirer(
    const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre, const InquiryTimings &timings)
    : controlCentre_(controlCentre)
    , hardwareRevisionGetter_(controlCentre, timings.exchange)
    , productModelGetter_(controlCentre, timings.modelMaxPolls, timings.modelPollIntervalMs, timings.exchange)
    , serialNumberGetter_(controlCentre, timings.exchange)
    , softwareVersionGetter_(controlCentre, timings.exchange)
    , validityGetter_(controlCentre, timings.validityMaxPolls, timings.validityPollIntervalMs, timings.exchange)
    , loginAgent_(controlCentre.get(), timings.login)
{
}

void ToskarCorbleApplicationInquirer::start(qysw::corble::ProductTypeId productType,
                                            const std::function<void(const ApplicationDetails &)> &onSuccess,
                                            const std::function<void()> &onFailure)
{
    // Both handlers are called later without checks, so empty functions are refused up front with
    // std::invalid_argument.
    if (!onSuccess || !onFailure)
        throw std::invalid_argument("Handler functors can not be null");
    // A second start while busy fails only the new request and leaves the running inquiry
    // untouched.
    if (running_ == 1) {
        qDebug() << "Attempt to start inquiring whilst busy.";
        onFailure();
        return;
    }
    // Cleared per inquiry so that fields from an earlier device cannot carry over into this one.
    details_ = ApplicationDetails{};
    running_ = 1;

    // Every question and the login end here on failure; after the inquiry has
    // ended (or was aborted) their reports change nothing.
    const auto fail = [this, onFailure] {
        if (running_ != 1)
            return;
        running_ = 0;
        onFailure();
    };

    // The steps are defined in reverse order of use because each lambda captures the next one by
    // value; this one checks running_ itself because the login agent calls it.
    const auto askValidity = [this, onSuccess, fail] {
        if (running_ != 1)
            return;
        validityGetter_.start(
            [this, onSuccess](bool complete, unsigned flags, unsigned mask) {
                if (running_ != 1)
                    return;
                details_.validityComplete = complete;
                details_.validFlags = flags;
                details_.validMask = mask;
                // running_ is cleared before onSuccess, so a handler that starts a new inquiry is
                // not refused as busy.
                running_ = 0;
                onSuccess(details_);
            },
            fail);
    };

    const auto askModel = [this, productType, askValidity, fail] {
        productModelGetter_.start(
            [this, productType, askValidity, fail](unsigned char model) {
                if (running_ != 1)
                    return;
                details_.productModel = model;
                // The login needs the model byte, so it can only start once the model reply is in.
                loginAgent_.start(productType, model, askValidity, fail);
            },
            fail);
    };

    const auto askSerial = [this, askModel, fail] {
        serialNumberGetter_.start(
            [this, askModel](const QString &serial) {
                if (running_ != 1)
                    return;
                details_.serialNumber = serial;
                askModel();
            },
            fail);
    };

    const auto askRevision = [this, askSerial, fail] {
        hardwareRevisionGetter_.start(
            [this, askSerial](unsigned char revision) {
                if (running_ != 1)
                    return;
                details_.hardwareRevision = revision;
                askSerial();
            },
            fail);
    };

    // The chain starts with the software version; every later step runs in callbacks while the
    // control centre is pumped.
    softwareVersionGetter_.start(
        [this, askRevision](Version version) {
            if (running_ != 1)
                return;
            details_.softwareVersion = version;
            askRevision();
        },
        fail);
}

void ToskarCorbleApplicationInquirer::abort()
{
    // Cleared first, so that neither handler is called for this inquiry from now on.
    running_ = 0;
    hardwareRevisionGetter_.abort();
    productModelGetter_.abort();
    serialNumberGetter_.abort();
    softwareVersionGetter_.abort();
    validityGetter_.abort();
}

} // namespace fwup
