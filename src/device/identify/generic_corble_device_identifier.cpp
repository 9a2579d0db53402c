/*
 * Drives a polled state machine that identifies a Corble device in two stages: first it asks the
 * product type, then it asks four further questions at once, collecting each reply into a result.
 * Replies arrive through handlers registered on a private control centre, and each handler marks
 * its (channel, id) key in a map of answered questions. poll() reads that map to decide when a
 * wait is over. identify() resets, then lets the polled session pump the connection and call
 * poll() until the state leaves the busy range. One retry budget covers both waits.
 */
#include "device/identify/generic_corble_device_identifier.h"

#include "device/session/device_info_getters.h"
#include "device/session/polled_device_session.h"

#include <QDebug>

#include <algorithm>

namespace fwup {

using namespace qysw::corble::control;

template <class Cmd>
void CorbleDeviceIdentifier::registerHandler(void (CorbleDeviceIdentifier::*handler)(std::unique_ptr<Cmd> &&))
{
    controlCentre_->setHandler<Cmd>(
        [this, handler](std::unique_ptr<Cmd> &&reply) { (this->*handler)(std::move(reply)); });
    received_[ReplyKey{Cmd::messageChannel, Cmd::messageId}] = false;
}

template <class Cmd>
void CorbleDeviceIdentifier::ask()
{
    // Skipping answered questions makes a resend after a timeout repeat only the questions still
    // open.
    if (received(Cmd::messageChannel, Cmd::messageId))
        return;
    // GET asks the device for the value; the reply comes back through the handler registered for
    // this command in the constructor.
    controlCentre_->send(std::make_unique<Cmd>(Mode::GET), qysw::corble::ControlCentre::NORMAL);
}

template <class Cmd>
void CorbleDeviceIdentifier::markReceived()
{
    received_[ReplyKey{Cmd::messageChannel, Cmd::messageId}] = true;
}

CorbleDeviceIdentifier::CorbleDeviceIdentifier(QList<qysw::corble::ProductTypeId> acceptedTypes,
                                               const CorbleDeviceIdentifierTimings &timings)
    : acceptedTypes_(std::move(acceptedTypes))
    , controlCentre_(std::make_shared<qysw::corble::ControlCentre>())
    , timings_(timings)
{
    registerHandler<HardwareVersionCommand>(&CorbleDeviceIdentifier::onHardwareVersion);
    registerHandler<ProductTypeCommand>(&CorbleDeviceIdentifier::onProductType);
    registerHandler<UserVerificationCodeCommand>(&CorbleDeviceIdentifier::onUserVerificationCode);
    registerHandler<SerialNumberCommand>(&CorbleDeviceIdentifier::onSerialNumber);
    registerHandler<SoftwareVersionCommand>(&CorbleDeviceIdentifier::onSoftwareVersion);
}

CorbleDeviceIdentifier::~CorbleDeviceIdentifier() = default;

QString CorbleDeviceIdentifier::stateName(int state)
{
    // The list follows the State values from 0 to 6 in order.
    return polledSessionStateName(state, {"IDLE", "ISSUE_PRODUCT_TYPE", "WAIT_FOR_PRODUCT_TYPE_INF", "ISSUE_COMMANDS",
                                          "WAIT_FOR_INFS", "COMPLETE", "ERROR"});
}

std::optional<CorbleDeviceIdentifier::Result> CorbleDeviceIdentifier::identify(CorbleConnection &connection)
{
    // Nothing arrives before the first pump, so resetting before attaching
    // changes nothing.
    reset();
    runPolledDeviceSession(
        connection, controlCentre_, timings_.pumpIntervalMs, [this] { return isBusy(); }, [this] { poll(); });
    // ERROR, or any other state short of COMPLETE, yields no result even when some fields were
    // already filled.
    if (state_ != COMPLETE)
        return std::nullopt;
    return result_;
}

void CorbleDeviceIdentifier::reset()
{
    result_ = Result{};
    transition(ISSUE_PRODUCT_TYPE);
    tryCount_ = 0;
    // Clearing drops the keys entered at registration too; each ask() re-enters its key as
    // unanswered through received(), which is what lets the WAIT_FOR_INFS check see the four burst
    // questions.
    received_.clear();
}

bool CorbleDeviceIdentifier::received(std::uint8_t channel, std::uint16_t id)
{
    // operator[] inserts a false entry for an unknown key, so asking a question adds it to the set
    // that the all-replies check waits for.
    return received_[ReplyKey{channel, id}];
}

void CorbleDeviceIdentifier::askProductType() { ask<ProductTypeCommand>(); }
void CorbleDeviceIdentifier::askSerialNumber() { ask<SerialNumberCommand>(); }
void CorbleDeviceIdentifier::askHardwareVersion() { ask<HardwareVersionCommand>(); }
void CorbleDeviceIdentifier::askSoftwareVersion() { ask<SoftwareVersionCommand>(); }
void CorbleDeviceIdentifier::askUserVerificationCode() { ask<UserVerificationCodeCommand>(); }

void CorbleDeviceIdentifier::issueCommands()
{
    askHardwareVersion();
    askUserVerificationCode();
    askSerialNumber();
    askSoftwareVersion();
}

void CorbleDeviceIdentifier::poll()
{
    switch (state_) {
    case ISSUE_PRODUCT_TYPE:
        askProductType();
        // The stopwatch restarts after the question is queued, so the timeout counts from the
        // send.
        stopwatch_.restart();
        transition(WAIT_FOR_PRODUCT_TYPE_INF);
        break;
    case WAIT_FOR_PRODUCT_TYPE_INF:
        if (received(ProductTypeCommand::messageChannel, ProductTypeCommand::messageId))
            transition(ISSUE_COMMANDS);
        else if (stopwatch_.elapsed() > timings_.responseTimeoutMs)
            retryOrGiveUp(ISSUE_PRODUCT_TYPE);
        break;
    case ISSUE_COMMANDS:
        issueCommands();
        stopwatch_.restart();
        transition(WAIT_FOR_INFS);
        break;
    case WAIT_FOR_INFS:
        // After reset the map holds the product type key plus the four burst keys, and all five
        // must be true; an error reply that its handler marks counts as answered.
        if (std::all_of(received_.begin(), received_.end(), [](const auto &entry) { return entry.second; }))
            transition(COMPLETE);
        else if (stopwatch_.elapsed() > timings_.responseTimeoutMs)
            retryOrGiveUp(ISSUE_COMMANDS);
        break;
    default:
        break;
    }
}

void CorbleDeviceIdentifier::retryOrGiveUp(int issueState)
{
    // One budget of retries for both waits of an identification.
    if (tryCount_ >= kMaxRetries) {
        qWarning() << "Command retry exceeded, giving up";
        transition(ERROR);
        return;
    }
    ++tryCount_;
    transition(issueState);
}

void CorbleDeviceIdentifier::onProductType(std::unique_ptr<ProductTypeCommand> &&reply)
{
    // Only INF replies carry data; any other mode leaves the question open until it times out.
    if (reply->mode != Mode::INF)
        return;
    const char *name = qysw::corble::productTypeIdName(reply->productType);
    if (!acceptedTypes_.contains(reply->productType)) {
        // The key stays unanswered: the question times out and the
        // identification ends after its retries.
        qDebug() << "Received unexpected device product type" << name;
        return;
    }
    markReceived<ProductTypeCommand>();
    result_.productType = reply->productType;
    qDebug() << "Received device product type" << name;
}

void CorbleDeviceIdentifier::onSerialNumber(std::unique_ptr<SerialNumberCommand> &&reply)
{
    // Any error other than UNAUTHORISED leaves the question open, so it is resent and may end the
    // identification in ERROR.
    if (reply->mode == Mode::INF) {
        markReceived<SerialNumberCommand>();
        result_.serialNumber = serialNumberText(reply->serialNumber);
        qDebug() << "Received device serial number" << *result_.serialNumber;
    } else if (reply->mode == Mode::ERR && reply->error == CorbleError::UNAUTHORISED) {
        // The device keeps its serial number from this user; the
        // identification completes without it.
        markReceived<SerialNumberCommand>();
        qDebug().noquote() << QStringLiteral("Received error %1 for serial number")
                                  .arg(QLatin1String(corbleErrorName(reply->error)));
        qDebug() << "The current user does not have permission to request the serial number";
    }
}

void CorbleDeviceIdentifier::onHardwareVersion(std::unique_ptr<HardwareVersionCommand> &&reply)
{
    if (reply->mode != Mode::INF)
        return;
    markReceived<HardwareVersionCommand>();
    result_.hardwareVersion = reply->hardwareVersion;
    // unsigned{} makes the byte print as a number rather than as a character.
    qDebug() << "Received device hardware version" << unsigned{reply->hardwareVersion};
}

void CorbleDeviceIdentifier::onSoftwareVersion(std::unique_ptr<SoftwareVersionCommand> &&reply)
{
    if (reply->mode != Mode::INF)
        return;
    markReceived<SoftwareVersionCommand>();
    result_.softwareVersion = Version(reply->major, reply->minor, reply->patch);
    qDebug() << "Received device SW version" << versionToString(*result_.softwareVersion);
}

void CorbleDeviceIdentifier::onUserVerificationCode(std::unique_ptr<UserVerificationCodeCommand> &&reply)
{
    if (reply->mode == Mode::INF) {
        markReceived<UserVerificationCodeCommand>();
        result_.userVerificationCode = reply->code;
        // The code proves the user's access to the device: its value is never
        // logged.
        qDebug() << "Received device user verification code";
    } else if (reply->mode == Mode::ERR) {
        markReceived<UserVerificationCodeCommand>();
        qDebug().noquote() << QStringLiteral("Received error %1 for user verification code")
                                  .arg(QLatin1String(corbleErrorName(reply->error)));
    }
}

void CorbleDeviceIdentifier::transition(int next)
{
    // Every state change passes here, so the log shows the whole path of an identification.
    qDebug() << "Transition" << stateName(state_) << "->" << stateName(next);
    state_ = next;
}

} // namespace fwup
