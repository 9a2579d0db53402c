#include "support/brund_accessory/simulated_brund_accessory.h"

#include "qysw/protocol/buffer.h"
#include "qysw/protocol/ccobs1_codec.h"
#include "qysw/protocol/frame_portal.h"
#include "qysw/protocol/notifier.h"

#include <QCryptographicHash>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace quu::test {

namespace {

constexpr std::uint8_t kChannel = 2;
constexpr std::uint8_t kGet = 0;
constexpr std::uint8_t kSet = 1;
constexpr std::uint8_t kInf = 2;
constexpr std::uint8_t kErr = 3;
constexpr std::uint8_t kUnauthorised = 4;
constexpr std::uint8_t kOperatorRole = 1;
constexpr std::uint8_t kControlFrameType = 0xFF;
// Input reports carry 64 data bytes; output reports add the report id in front.
constexpr std::size_t kReportDataBytes = 64;
constexpr std::size_t kSessionBytes = 16;

std::vector<std::uint8_t> messageHead(std::uint8_t mode, std::uint16_t id)
{
    return {static_cast<std::uint8_t>(mode << 6 | kChannel), static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id & 0xFF)};
}

std::vector<std::uint8_t> infReply(std::uint16_t id, std::initializer_list<std::uint8_t> body)
{
    std::vector<std::uint8_t> message = messageHead(kInf, id);
    message.insert(message.end(), body);
    return message;
}

void appendU32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// ERR reply without a body: error code, inner mode ERR, zero detail.
std::vector<std::uint8_t> errReply(std::uint16_t id, std::uint8_t error)
{
    std::vector<std::uint8_t> message = messageHead(kErr, id);
    message.insert(message.end(), {error, kErr, 0, 0, 0, 0});
    return message;
}

class IgnoringNotifier : public qysw::corble::Notifier
{
public:
    void notifyError(Category, std::uint8_t) override {}
    void notifyEvent(Category, std::uint8_t, std::uint32_t) override {}
};

} // namespace

QByteArray testBrundPassword(int modelVariant)
{
    switch (modelVariant) {
    case 1:
        return QByteArrayLiteral("TEST-ONLY-QY21PW");
    case 2:
        return QByteArrayLiteral("TEST-ONLY-QY26PW");
    default:
        return {};
    }
}

// The accessory's side of the Ccobs1 framing.
class SimulatedBrundAccessory::Framing : public qysw::corble::FramePortal
{
public:
    explicit Framing(SimulatedBrundAccessory &owner)
        : owner_(owner)
    {
    }

    void decode(const std::uint8_t *bytes, std::size_t length)
    {
        qysw::corble::StdVectorBuffer input;
        unsigned char *target = input.prepare(notifier_, static_cast<std::uint32_t>(length));
        std::memcpy(target, bytes, length);
        input.commit(notifier_, static_cast<std::uint32_t>(length));
        codec_.decode(notifier_, input, frame_, *this);
    }

    std::vector<std::uint8_t> encode(const std::vector<std::uint8_t> &message)
    {
        qysw::corble::StdVectorBuffer payload;
        unsigned char *target = payload.prepare(notifier_, static_cast<std::uint32_t>(message.size()));
        std::memcpy(target, message.data(), message.size());
        payload.commit(notifier_, static_cast<std::uint32_t>(message.size()));
        qysw::corble::StdVectorBuffer output;
        codec_.encode(notifier_, kControlFrameType, payload, output);
        return std::vector<std::uint8_t>(output.data(), output.data() + output.size());
    }

    void reset()
    {
        codec_ = qysw::corble::Ccobs1Codec();
        frame_.clear();
    }

    void frameReceived(qysw::corble::Notifier &, std::uint8_t frameType, const unsigned char *payload,
                       std::uint32_t length) override
    {
        if (frameType == kControlFrameType)
            owner_.handleMessage(payload, length);
    }

    bool nextFrame(qysw::corble::Notifier &, std::uint8_t &, qysw::corble::Buffer *&) override { return false; }

private:
    SimulatedBrundAccessory &owner_;
    IgnoringNotifier notifier_;
    qysw::corble::Ccobs1Codec codec_;
    qysw::corble::StdVectorBuffer frame_;
};

SimulatedBrundAccessory::SimulatedBrundAccessory(const std::string &path, std::uint8_t model)
    : SimulatedHidDevice(HidDeviceDescription{path, kVendorId, kProductId, L"", L"Simulated", L"Brund accessory", 0})
    , framing_(std::make_unique<Framing>(*this))
    , model_(model)
{
}

SimulatedBrundAccessory::~SimulatedBrundAccessory() = default;

std::shared_ptr<SimulatedBrundAccessory> SimulatedBrundAccessory::plugIn(const std::string &path, std::uint8_t model)
{
    auto accessory = std::make_shared<SimulatedBrundAccessory>(path, model);
    HidSimulator::instance().plugIn(accessory);
    return accessory;
}

QString SimulatedBrundAccessory::location() const
{
    return QStringLiteral("HID::0x%1::0x%2::%3")
        .arg(kVendorId, 4, 16, QLatin1Char('0'))
        .arg(kProductId, 4, 16, QLatin1Char('0'))
        .arg(QString::fromStdString(path()));
}

void SimulatedBrundAccessory::setSoftwareVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
{
    version_ = {major, minor, patch};
}

void SimulatedBrundAccessory::script(std::uint16_t id, Answer answer, int times, std::uint8_t errorCode, int delayMs)
{
    scripts_[id] = Script{answer, times, errorCode, delayMs};
}

void SimulatedBrundAccessory::resetDevice()
{
    operatorLoggedIn_ = false;
    session_.clear();
    framing_->reset();
}

void SimulatedBrundAccessory::unplug()
{
    HidSimulator::instance().unplug(*this);
    resetDevice();
}

int SimulatedBrundAccessory::requestCount(std::uint16_t id) const
{
    return static_cast<int>(
        std::count_if(requests_.begin(), requests_.end(), [id](const Request &r) { return r.id == id; }));
}

std::vector<std::uint16_t> SimulatedBrundAccessory::requestIds() const
{
    std::vector<std::uint16_t> ids;
    for (const Request &request : requests_)
        ids.push_back(request.id);
    return ids;
}

void SimulatedBrundAccessory::onOutputReport(const HidReport &report)
{
    SimulatedHidDevice::onOutputReport(report);
    // A report that is not a whole report-id-0 output report is not the
    // accessory's: a real one would drop it.
    if (report.size() != kReportDataBytes + 1 || report[0] != 0)
        return;
    framing_->decode(report.data() + 1, kReportDataBytes);
}

void SimulatedBrundAccessory::handleMessage(const std::uint8_t *data, std::size_t length)
{
    if (length < 3 || (data[0] & 0x3F) != kChannel)
        return;
    Request request{static_cast<std::uint8_t>(data[0] >> 6), static_cast<std::uint16_t>(data[1] << 8 | data[2]),
                    std::vector<std::uint8_t>(data + 3, data + length)};
    requests_.push_back(request);

    Script *script = nullptr;
    if (auto found = scripts_.find(request.id); found != scripts_.end() && found->second.times != 0) {
        script = &found->second;
        if (script->times > 0)
            --script->times;
    }
    const Answer answer = script ? script->answer : Answer::NORMAL;
    switch (answer) {
    case Answer::MISSING:
        return;
    case Answer::ERROR:
        sendFrame(errReply(request.id, script->errorCode));
        return;
    default:
        break;
    }

    std::vector<std::uint8_t> message = answerFor(request);
    if (message.empty())
        return;
    if (answer == Answer::MALFORMED) {
        message.pop_back();
        sendFrame(std::move(message));
    } else if (answer == Answer::LATE) {
        QTimer::singleShot(script->delayMs, &timerContext_, [this, message] {
            if (isPlugged())
                sendFrame(message);
        });
    } else {
        sendFrame(std::move(message));
    }
}

std::vector<std::uint8_t> SimulatedBrundAccessory::answerFor(const Request &request)
{
    const bool get = request.mode == kGet;
    const bool set = request.mode == kSet;
    switch (request.id) {
    case kSoftwareVersionId:
        return get ? infReply(request.id, {version_[0], version_[1], version_[2], 0x00, 0x07})
                   : std::vector<std::uint8_t>{};
    case kSerialNumberId: {
        if (!get)
            return {};
        std::vector<std::uint8_t> message = messageHead(kInf, request.id);
        message.insert(message.end(), serial_.begin(), serial_.end());
        return message;
    }
    case kProductTypeId:
        return get ? infReply(request.id, {static_cast<std::uint8_t>(productType_ >> 8),
                                           static_cast<std::uint8_t>(productType_ & 0xFF), 0x00, 0x01, 0x00, 0x00})
                   : std::vector<std::uint8_t>{};
    case kHardwareVersionId:
        return get ? infReply(request.id, {hardwareRevision_}) : std::vector<std::uint8_t>{};
    case kUserVerificationCodeId: {
        if (!get)
            return {};
        std::vector<std::uint8_t> message = messageHead(kInf, request.id);
        appendU32(message, userVerificationCode_);
        return message;
    }
    case kFeatureUnlocksId: {
        if (!get)
            return {};
        std::vector<std::uint8_t> message = messageHead(kInf, request.id);
        appendU32(message, featureUnlocks_[0]);
        appendU32(message, featureUnlocks_[1]);
        return message;
    }
    case kProductModelId: {
        if (!get)
            return {};
        if (modelNotReadyPolls_ > 0) {
            --modelNotReadyPolls_;
            return infReply(request.id, {0});
        }
        return infReply(request.id, {model_});
    }
    case kComponentValidityId: {
        if (!get)
            return {};
        if (validityNeedsLogin_ && !operatorLoggedIn_)
            return errReply(request.id, kUnauthorised);
        bool complete = true;
        if (validityIncompletePolls_ != 0) {
            complete = false;
            if (validityIncompletePolls_ > 0)
                --validityIncompletePolls_;
        }
        std::vector<std::uint8_t> message = infReply(request.id, {static_cast<std::uint8_t>(complete ? 1 : 0)});
        appendU32(message, validFlags_);
        appendU32(message, validMask_);
        return message;
    }
    case kUserLoginStatusId:
        return get ? infReply(request.id, {hashAlgorithm_,
                                           static_cast<std::uint8_t>(operatorLoggedIn_ ? 1u << kOperatorRole : 0u),
                                           0x00})
                   : std::vector<std::uint8_t>{};
    case kUserLoginSessionId:
        return get ? sessionReply() : std::vector<std::uint8_t>{};
    case kUserLoginId:
        return set ? loginReply(request) : std::vector<std::uint8_t>{};
    case kUserLogoutId: {
        if (!set || request.body.empty())
            return {};
        if (request.body[0] & (1u << kOperatorRole))
            operatorLoggedIn_ = false;
        return infReply(request.id, {request.body[0], 0x00});
    }
    default:
        return {};
    }
}

std::vector<std::uint8_t> SimulatedBrundAccessory::sessionReply()
{
    ++sessionId_;
    session_.clear();
    for (std::size_t i = 0; i < kSessionBytes; ++i)
        session_.append(static_cast<char>(sessionId_ * 31 + i * 7 + 5));
    std::vector<std::uint8_t> message = infReply(kUserLoginSessionId, {hashAlgorithm_, sessionId_,
                                                                       static_cast<std::uint8_t>(session_.size())});
    message.insert(message.end(), session_.begin(), session_.end());
    return message;
}

std::vector<std::uint8_t> SimulatedBrundAccessory::loginReply(const Request &request)
{
    // SET body: session number, user, proof with a one-byte length prefix.
    const std::vector<std::uint8_t> &body = request.body;
    if (body.size() < 3 || body.size() != 3u + body[2])
        return errReply(kUserLoginId, 3);
    const std::uint8_t sessionId = body[0];
    const std::uint8_t user = body[1];
    const QByteArray proof(reinterpret_cast<const char *>(body.data() + 3), body[2]);
    const QByteArray password = passwordOverride_ ? *passwordOverride_ : testBrundPassword(model_);
    const QByteArray expected = QCryptographicHash::hash(session_ + password, QCryptographicHash::Sha256);
    if (session_.isEmpty() || sessionId != sessionId_ || user != kOperatorRole || password.isEmpty()
        || proof != expected)
        return errReply(kUserLoginId, kUnauthorised);
    // The session stays valid until the next one is handed out, so a login
    // repeated after a lost reply is accepted again.
    operatorLoggedIn_ = true;
    const std::uint8_t answeredId = wrongLoginSessionId_ ? static_cast<std::uint8_t>(sessionId + 1) : sessionId;
    return infReply(kUserLoginId, {answeredId, user, 0x00});
}

void SimulatedBrundAccessory::sendFrame(const std::vector<std::uint8_t> &message)
{
    const std::vector<std::uint8_t> framed = framing_->encode(message);
    for (std::size_t offset = 0; offset < framed.size(); offset += kReportDataBytes) {
        HidReport report(kReportDataBytes, 0);
        const std::size_t count = std::min(kReportDataBytes, framed.size() - offset);
        std::copy_n(framed.begin() + static_cast<std::ptrdiff_t>(offset), count, report.begin());
        queueInputReport(std::move(report));
    }
}

} // namespace quu::test
