/*
 * Simulates the device end of the Corble protocol on a simulated HID device. Output reports of 64
 * data bytes with report id 0 go through the Ccobs1 decoder, and each control frame is handled by
 * handleMessage: it becomes a DeviceRequest logged in requests_ and is answered according to that
 * id's script and its registered handler. Replies are built with DeviceReply's big-endian writers,
 * Ccobs1-encoded, and split into 64-byte input reports queued on the HID device. Operator login
 * hands out generated 16-byte sessions and checks SHA-256 proofs, and resetDevice clears the
 * framing and login state when the device is unplugged.
 */
#include "support/corble_device/simulated_corble_device.h"

#include "qysw/protocol/buffer.h"
#include "qysw/protocol/ccobs1_codec.h"
#include "qysw/protocol/frame_portal.h"
#include "support/notifiers.h"

#include <QCryptographicHash>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <iomanip>

namespace quu::test {

namespace {

// Only messages whose first byte has this value in its low six bits are handled, and every reply
// carries it.
constexpr std::uint8_t kChannel = 2;
// Used both to encode replies and to pick out the frames to handle.
constexpr std::uint8_t kControlFrameType = 0xFF;
// Input reports carry 64 data bytes; output reports add the report id in front.
constexpr std::size_t kReportDataBytes = 64;
// Channel and mode byte, then the id in two bytes.
constexpr std::size_t kMessageHeadBytes = 3;

// The operator is user 1 in login SETs and bit 1 (0x02) in role masks.
constexpr std::uint8_t kOperatorRole = 1;
constexpr std::size_t kSessionBytes = 16;

// Saves and restores the stream's flags and fill, so later output is not left in hex; 0x4E with
// width 2 prints as "0x4E".
std::ostream &printHex(std::ostream &out, unsigned value, int width)
{
    const std::ios::fmtflags flags = out.flags();
    const char fill = out.fill('0');
    out << "0x" << std::hex << std::uppercase << std::setw(width) << value;
    out.fill(fill);
    out.flags(flags);
    return out;
}

} // namespace

// At least two hex digits; wider ids print in full.
std::ostream &operator<<(std::ostream &out, MessageId id)
{
    return printHex(out, static_cast<unsigned>(id), 2);
}

std::ostream &operator<<(std::ostream &out, ProductType type)
{
    return out << static_cast<unsigned>(type);
}

// Values outside the four known modes print as their number.
std::ostream &operator<<(std::ostream &out, MessageMode mode)
{
    switch (mode) {
    case MessageMode::GET:
        return out << "GET";
    case MessageMode::SET:
        return out << "SET";
    case MessageMode::INF:
        return out << "INF";
    case MessageMode::ERR:
        return out << "ERR";
    }
    return out << static_cast<unsigned>(mode);
}

// Big-endian: bytes 0x12 0x34 give 0x1234; callers check the body's size first.
std::uint16_t DeviceRequest::u16At(std::size_t at) const
{
    return static_cast<std::uint16_t>(body[at] << 8 | body[at + 1]);
}

std::uint32_t DeviceRequest::u32At(std::size_t at) const
{
    return static_cast<std::uint32_t>(body[at]) << 24 | static_cast<std::uint32_t>(body[at + 1]) << 16
           | static_cast<std::uint32_t>(body[at + 2]) << 8 | body[at + 3];
}

// The first byte holds the mode in its top two bits and the channel in its low six, followed by
// the id high byte first.
DeviceReply::DeviceReply(MessageMode mode, MessageId id)
{
    const auto value = static_cast<std::uint16_t>(id);
    message_.reserve(kMessageHeadBytes);
    message_.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(mode) << 6 | kChannel));
    message_.push_back(static_cast<std::uint8_t>(value >> 8));
    message_.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

DeviceReply DeviceReply::inf(MessageId id)
{
    return DeviceReply(MessageMode::INF, id);
}

// ERR body: the error code, the ERR mode value, then four zero bytes.
DeviceReply DeviceReply::err(MessageId id, std::uint8_t errorCode)
{
    DeviceReply reply(MessageMode::ERR, id);
    reply.u8(errorCode).u8(static_cast<std::uint8_t>(MessageMode::ERR)).u32(0);
    return reply;
}

// Each writer returns *this, so replies are built by chaining calls.
DeviceReply &DeviceReply::u8(std::uint8_t value)
{
    message_.push_back(value);
    return *this;
}

DeviceReply &DeviceReply::u16(std::uint16_t value)
{
    return u8(static_cast<std::uint8_t>(value >> 8)).u8(static_cast<std::uint8_t>(value & 0xFF));
}

// Writes the high half first: 0x0000000F becomes 00 00 00 0F.
DeviceReply &DeviceReply::u32(std::uint32_t value)
{
    return u16(static_cast<std::uint16_t>(value >> 16)).u16(static_cast<std::uint16_t>(value & 0xFFFF));
}

// The device's side of the Ccobs1 framing.
class SimulatedCorbleDevice::Framing : public qysw::corble::FramePortal
{
public:
    explicit Framing(SimulatedCorbleDevice &owner)
        : owner_(owner)
    {
    }

    // The codec and frame_ keep their state between calls, so a frame spread over several reports
    // is completed by a later call; frameReceived is called for each complete frame.
    void decode(const std::uint8_t *bytes, std::size_t length)
    {
        qysw::corble::StdVectorBuffer input;
        unsigned char *target = input.prepare(notifier_, static_cast<std::uint32_t>(length));
        std::memcpy(target, bytes, length);
        input.commit(notifier_, static_cast<std::uint32_t>(length));
        codec_.decode(notifier_, input, frame_, *this);
    }

    // Wraps one whole message as one control frame.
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

    // A fresh codec and an empty partial frame keep the bytes of a frame cut off by an unplug from
    // joining the next one.
    void reset()
    {
        codec_ = qysw::corble::Ccobs1Codec();
        frame_.clear();
    }

    void frameReceived(qysw::corble::Notifier &, std::uint8_t frameType, const unsigned char *payload,
                       std::uint32_t length) override
    {
        // Frames of any other type are ignored.
        if (frameType == kControlFrameType)
            owner_.handleMessage(payload, length);
    }

    // Reports that there are no queued outgoing frames, because replies are encoded directly
    // through encode.
    bool nextFrame(qysw::corble::Notifier &, std::uint8_t &, qysw::corble::Buffer *&) override { return false; }

private:
    SimulatedCorbleDevice &owner_;
    IgnoringNotifier notifier_;
    qysw::corble::Ccobs1Codec codec_;
    qysw::corble::StdVectorBuffer frame_;
};

// Framing keeps a reference to this device and is owned through framing_, so it never outlives the
// device.
SimulatedCorbleDevice::SimulatedCorbleDevice(HidDeviceDescription description)
    : SimulatedHidDevice(std::move(description))
    , framing_(std::make_unique<Framing>(*this))
{
}

SimulatedCorbleDevice::~SimulatedCorbleDevice() = default;

// The hex digits come out in lowercase: "HID::0x2b5d::0x1032::/dev/hidraw3".
QString SimulatedCorbleDevice::location() const
{
    return QStringLiteral("HID::0x%1::0x%2::%3")
        .arg(description().vendorId, 4, 16, QLatin1Char('0'))
        .arg(description().productId, 4, 16, QLatin1Char('0'))
        .arg(QString::fromStdString(path()));
}

// A later handler for the same id replaces the earlier one.
void SimulatedCorbleDevice::setHandler(MessageId id, Handler handler)
{
    handlers_[id] = std::move(handler);
}

// Replaces any earlier script for this id. handleMessage ignores a script whose times is 0, and
// never counts down a negative one.
void SimulatedCorbleDevice::script(MessageId id, Answer answer, int times, std::uint8_t errorCode, int delayMs)
{
    scripts_[id] = Script{answer, times, errorCode, delayMs};
}

// Clears the framing, the login and the session, then calls the onRestart hook.
void SimulatedCorbleDevice::resetDevice()
{
    framing_->reset();
    operatorLoggedIn_ = false;
    session_.clear();
    onRestart();
}

void SimulatedCorbleDevice::unplug()
{
    HidSimulator::instance().unplug(*this);
    resetDevice();
}

void SimulatedCorbleDevice::plugBack()
{
    plugBack(path());
}

// shared_from_this requires that the device is already owned by a shared_ptr.
void SimulatedCorbleDevice::plugBack(const std::string &newPath)
{
    HidSimulator::instance().plugIn(shared_from_this(), newPath);
}

// Counts every logged request of this id in any mode, including requests that were answered with
// nothing.
int SimulatedCorbleDevice::requestCount(MessageId id) const
{
    return static_cast<int>(
        std::count_if(requests_.begin(), requests_.end(), [id](const DeviceRequest &r) { return r.id == id; }));
}

std::vector<MessageId> SimulatedCorbleDevice::requestIds() const
{
    std::vector<MessageId> ids;
    ids.reserve(requests_.size());
    for (const DeviceRequest &request : requests_)
        ids.push_back(request.id);
    return ids;
}

// A request in any mode other than GET gets silence.
void SimulatedCorbleDevice::answerGets(MessageId id, std::function<DeviceReply()> answer)
{
    setHandler(id, [answer = std::move(answer)](const DeviceRequest &request) {
        return request.mode == MessageMode::GET ? answer() : DeviceReply::silence();
    });
}

void SimulatedCorbleDevice::registerOperatorLogin(SessionPattern pattern, bool answersLogout)
{
    // Body: the hash algorithm, a role mask with the operator bit set while logged in, then 0.
    answerGets(MessageId::USER_LOGIN_STATUS, [this] {
        return DeviceReply::inf(MessageId::USER_LOGIN_STATUS)
            .u8(hashAlgorithm_)
            .u8(static_cast<std::uint8_t>(operatorLoggedIn_ ? 1u << kOperatorRole : 0u))
            .u8(0);
    });
    answerGets(MessageId::USER_LOGIN_SESSION, [this, pattern] { return sessionReply(pattern); });
    setHandler(MessageId::USER_LOGIN, [this](const DeviceRequest &request) {
        return request.mode == MessageMode::SET ? loginReply(request) : DeviceReply::silence();
    });
    if (!answersLogout)
        return;
    // The first body byte is a role mask; its operator bit ends the login, and the reply echoes
    // the mask.
    setHandler(MessageId::USER_LOGOUT, [this](const DeviceRequest &request) {
        if (request.mode != MessageMode::SET || request.body.empty())
            return DeviceReply::silence();
        if (request.body[0] & (1u << kOperatorRole))
            operatorLoggedIn_ = false;
        return DeviceReply::inf(MessageId::USER_LOGOUT).u8(request.body[0]).u8(0);
    });
}

// Each call increments sessionId_ and replaces session_, so proofs made for the earlier session
// fail. Byte i is sessionId_ * factor + i * step + offset, truncated to 8 bits: with factor 31,
// step 7, offset 5 and session 1, the first bytes are 36 and 43.
DeviceReply SimulatedCorbleDevice::sessionReply(SessionPattern pattern)
{
    ++sessionId_;
    session_.clear();
    for (std::size_t i = 0; i < kSessionBytes; ++i)
        session_.append(static_cast<char>(sessionId_ * pattern.factor + i * pattern.step + pattern.offset));
    return DeviceReply::inf(MessageId::USER_LOGIN_SESSION)
        .u8(hashAlgorithm_)
        .u8(sessionId_)
        .u8(static_cast<std::uint8_t>(session_.size()))
        .bytes(session_);
}

DeviceReply SimulatedCorbleDevice::loginReply(const DeviceRequest &request)
{
    // SET body: session number, user, proof with a one-byte length prefix.
    const std::vector<std::uint8_t> &body = request.body;
    // body[2] is the proof's length: a 32-byte SHA-256 proof makes a 35-byte body.
    if (body.size() < 3 || body.size() != 3u + body[2])
        return DeviceReply::err(MessageId::USER_LOGIN, DeviceReply::kLengthError);
    const std::uint8_t sessionId = body[0];
    const std::uint8_t user = body[1];
    const QByteArray proof(reinterpret_cast<const char *>(body.data() + 3), body[2]);
    // A set password override takes the place of the model's password.
    const QByteArray password = passwordOverride_ ? *passwordOverride_ : testPassword();
    const QByteArray expected = QCryptographicHash::hash(session_ + password, QCryptographicHash::Sha256);
    // Refused when no session was handed out, when the session number is stale, when the user is
    // not the operator, when the password is empty, or when the proof does not match.
    if (session_.isEmpty() || sessionId != sessionId_ || user != kOperatorRole || password.isEmpty()
        || proof != expected)
        return DeviceReply::err(MessageId::USER_LOGIN, DeviceReply::kUnauthorised);
    // The session stays valid until the next one is handed out, so a login
    // repeated after a lost reply is accepted again.
    operatorLoggedIn_ = true;
    // With wrongLoginSessionId_ set, the reply names the next session number instead of the one
    // sent.
    const std::uint8_t answeredId = wrongLoginSessionId_ ? static_cast<std::uint8_t>(sessionId + 1) : sessionId;
    return DeviceReply::inf(MessageId::USER_LOGIN).u8(answeredId).u8(user).u8(0);
}

// The base class gets the report first; only 65-byte reports whose first byte is report id 0 are
// decoded.
void SimulatedCorbleDevice::onOutputReport(const HidReport &report)
{
    SimulatedHidDevice::onOutputReport(report);
    // A report that is not a whole report-id-0 output report is not the
    // device's: a real one would drop it.
    if (report.size() != kReportDataBytes + 1 || report[0] != 0)
        return;
    framing_->decode(report.data() + 1, kReportDataBytes);
}

void SimulatedCorbleDevice::handleMessage(const std::uint8_t *data, std::size_t length)
{
    // Messages that are too short or on another channel are dropped before they are logged, so
    // requestCount never sees them.
    if (length < kMessageHeadBytes || (data[0] & 0x3F) != kChannel)
        return;
    DeviceRequest request{static_cast<MessageMode>(data[0] >> 6), static_cast<MessageId>(data[1] << 8 | data[2]),
                          std::vector<std::uint8_t>(data + kMessageHeadBytes, data + length)};
    // Logged before scripts apply, so requests answered with nothing or with an error still count.
    requests_.push_back(request);

    Script *script = nullptr;
    if (auto found = scripts_.find(request.id); found != scripts_.end() && found->second.times != 0) {
        script = &found->second;
        if (script->times > 0)
            --script->times;
    }
    const Answer answer = script ? script->answer : Answer::NORMAL;
    // MISSING and ERROR never run the handler, so side effects such as storing a file chunk are
    // skipped.
    switch (answer) {
    case Answer::MISSING:
        return;
    case Answer::ERROR:
        sendMessage(DeviceReply::err(request.id, script->errorCode).message());
        return;
    default:
        break;
    }

    const auto handler = handlers_.find(request.id);
    if (handler == handlers_.end())
        return;
    std::vector<std::uint8_t> message = handler->second(request).message();
    // An empty message is silence, which also leaves MALFORMED and LATE nothing to send.
    if (message.empty())
        return;
    if (answer == Answer::MALFORMED) {
        // MALFORMED drops the last byte of the reply.
        message.pop_back();
        sendMessage(message);
    } else if (answer == Answer::LATE) {
        sendLater(message, script->delayMs);
    } else {
        sendMessage(message);
    }
}

// Lets handlers send replies outside their return value, at once or after delayMs.
void SimulatedCorbleDevice::sendReply(const DeviceReply &reply, int delayMs)
{
    if (reply.isSilence())
        return;
    if (delayMs > 0)
        sendLater(reply.message(), delayMs);
    else
        sendMessage(reply.message());
}

// The message is copied into the timer, which is parented to timerContext_ and sends nothing if
// the device was unplugged by the time it fires.
void SimulatedCorbleDevice::sendLater(const std::vector<std::uint8_t> &message, int delayMs)
{
    QTimer::singleShot(delayMs, &timerContext_, [this, message] {
        if (isPlugged())
            sendMessage(message);
    });
}

// The framed bytes are cut into 64-byte input reports and the last one is zero-padded: 70 framed
// bytes give two reports, the second with 6 bytes followed by 58 zeros.
void SimulatedCorbleDevice::sendMessage(const std::vector<std::uint8_t> &message)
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
