#pragma once

#include "core/product_type.h"
#include "core/version.h"
#include "device/link/corble_connection.h"
#include "qysw/protocol/commands.h"
#include "qysw/protocol/control_centre.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace fwup {

// Patience and pace of a generic identification; tests shorten them.
struct CorbleDeviceIdentifierTimings
{
    // A wait for replies that lasts longer than this ends in a resend of the
    // questions still unanswered.
    std::int64_t responseTimeoutMs = 250;
    // The event loop runs this long between two polls and pumps.
    int pumpIntervalMs = 5;
};

// Identifies any device that speaks the Corble control protocol, without
// product knowledge: asks its product type, checks it against the accepted
// ones, then asks hardware version, user verification code, serial number and
// software version in one burst and returns what it learned.
class CorbleDeviceIdentifier
{
public:
    enum State : int {
        IDLE = 0,
        ISSUE_PRODUCT_TYPE = 1,
        WAIT_FOR_PRODUCT_TYPE_INF = 2,
        ISSUE_COMMANDS = 3,
        WAIT_FOR_INFS = 4,
        COMPLETE = 5,
        ERROR = 6,
    };

    // What one identification learned.
    struct Result
    {
        // The accepted product type the device reported.
        std::optional<qysw::corble::ProductTypeId> productType;
        std::optional<std::uint8_t> hardwareVersion;
        std::optional<Version> softwareVersion;
        // 32 lower-case hex digits; absent when the current user may not read it.
        std::optional<QString> serialNumber;
        // Absent when the device answered the question with an error.
        std::optional<std::uint32_t> userVerificationCode;
        // No device reply fills it.
        std::optional<QString> moduleName;
    };

    // One identification gets this many resends in all, over both waits.
    static constexpr int kMaxRetries = 3;

    explicit CorbleDeviceIdentifier(QList<qysw::corble::ProductTypeId> acceptedTypes,
                                    const CorbleDeviceIdentifierTimings &timings = {});
    ~CorbleDeviceIdentifier();

    CorbleDeviceIdentifier(const CorbleDeviceIdentifier &) = delete;
    CorbleDeviceIdentifier &operator=(const CorbleDeviceIdentifier &) = delete;

    // Identifies the device on `connection` and returns when the identification
    // has ended, processing events and pumping the connection meanwhile. No
    // result when the device's product type is not accepted or a question
    // stayed unanswered after the last resend (the latter two with the warning
    // "Command retry exceeded, giving up").
    std::optional<Result> identify(CorbleConnection &connection);

    // One step of the identification's state machine.
    void poll();
    // Forgets every field and reply; the product type is asked next.
    void reset();
    // Asks the four questions of the burst that are still unanswered.
    void issueCommands();
    // Whether the reply to (channel, id) has been taken; an unknown key is
    // entered as unanswered.
    bool received(std::uint8_t channel, std::uint16_t id);

    bool isComplete() const { return state_ == COMPLETE; }
    bool isBusy() const { return state_ >= ISSUE_PRODUCT_TYPE && state_ <= WAIT_FOR_INFS; }
    int state() const { return state_; }

    // "IDLE" ... "ERROR"; "?INVALID_STATE?" for any other value.
    static QString stateName(int state);

    // The questions: each queues a GET unless its reply is already in.
    void askProductType();
    void askSerialNumber();
    void askHardwareVersion();
    void askSoftwareVersion();
    void askUserVerificationCode();

private:
    using ReplyKey = std::pair<std::uint8_t, std::uint16_t>;

    // Reply handlers; they work in any state, also outside an identification.
    void onHardwareVersion(std::unique_ptr<qysw::corble::control::HardwareVersionCommand> &&reply);
    void onProductType(std::unique_ptr<qysw::corble::control::ProductTypeCommand> &&reply);
    void onUserVerificationCode(std::unique_ptr<qysw::corble::control::UserVerificationCodeCommand> &&reply);
    void onSerialNumber(std::unique_ptr<qysw::corble::control::SerialNumberCommand> &&reply);
    void onSoftwareVersion(std::unique_ptr<qysw::corble::control::SoftwareVersionCommand> &&reply);

    template <class Cmd>
    void registerHandler(void (CorbleDeviceIdentifier::*handler)(std::unique_ptr<Cmd> &&));
    template <class Cmd>
    void ask();
    template <class Cmd>
    void markReceived();
    void transition(int next);
    // After a wait timed out: the next resend, or giving up.
    void retryOrGiveUp(int issueState);

    QList<qysw::corble::ProductTypeId> acceptedTypes_;
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    int state_ = IDLE;
    int tryCount_ = 0;
    std::map<ReplyKey, bool> received_;
    QElapsedTimer stopwatch_;
    Result result_;
    CorbleDeviceIdentifierTimings timings_;
};

} // namespace fwup
