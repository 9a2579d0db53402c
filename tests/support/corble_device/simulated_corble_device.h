#pragma once

#include "support/hidapi_sim/hid_simulator.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quu::test {

// Message ids of the Corble control protocol as simulated devices see them. A
// type of its own, so that an id is never taken for a product type or a count.
// Ids without a name here are written MessageId{0x..}.
enum class MessageId : std::uint16_t {
    SOFTWARE_VERSION = 0x03,
    SOFTWARE_RESET = 0x05,
    SERIAL_NUMBER = 0x11,
    SOFTWARE_RESET_TO_BOOTLOADER = 0x13,
    PRODUCT_TYPE = 0x14,
    HARDWARE_VERSION = 0x23,
    USER_VERIFICATION_CODE = 0x38,
    FEATURE_UNLOCKS = 0x4B,
    FILE_PUT = 0x4E,
    USER_LOGIN = 0x50,
    USER_LOGIN_SESSION = 0x51,
    USER_LOGIN_STATUS = 0x52,
    USER_LOGOUT = 0x53,
    STORE_USER_SETTINGS_RECORD = 0x69,
    PRODUCT_MODEL = 0x6E,
    COMPONENT_VALIDITY = 0x6F,
};

// The product type a simulated device reports, e.g. ProductType{162}.
enum class ProductType : std::uint16_t {};

// Mode of a control message (the top two bits of its first byte).
enum class MessageMode : std::uint8_t { GET = 0, SET = 1, INF = 2, ERR = 3 };

// Printed as hexadecimal ("0x14") in test messages.
std::ostream &operator<<(std::ostream &out, MessageId id);
std::ostream &operator<<(std::ostream &out, ProductType type);
std::ostream &operator<<(std::ostream &out, MessageMode mode);

// One request as a simulated device decoded it.
struct DeviceRequest
{
    MessageMode mode;
    MessageId id;
    std::vector<std::uint8_t> body;

    // Big-endian fields of the body, as on the wire; the caller checks the length.
    std::uint16_t u16At(std::size_t at) const;
    std::uint32_t u32At(std::size_t at) const;
};

// The answer a handler gives to one request: a whole control message built
// field by field (big-endian, as on the wire), or silence.
class DeviceReply
{
public:
    // Error codes the simulated devices put in their ERR replies.
    static constexpr std::uint8_t kParameterError = 2;
    static constexpr std::uint8_t kLengthError = 3;
    static constexpr std::uint8_t kUnauthorised = 4;
    static constexpr std::uint8_t kUnhandled = 9;

    // No answer at all.
    static DeviceReply silence() { return DeviceReply(); }
    // INF of `id`; append the body with the calls below.
    static DeviceReply inf(MessageId id);
    // ERR of `id` without a body of its own: error code, inner mode ERR, four
    // zero bytes of detail.
    static DeviceReply err(MessageId id, std::uint8_t errorCode);

    DeviceReply &u8(std::uint8_t value);
    DeviceReply &u16(std::uint16_t value);
    DeviceReply &u32(std::uint32_t value);
    template <class Bytes>
    DeviceReply &bytes(const Bytes &bytes)
    {
        for (const auto byte : bytes)
            u8(static_cast<std::uint8_t>(byte));
        return *this;
    }

    bool isSilence() const { return message_.empty(); }
    // The message: channel and mode byte, id, body.
    const std::vector<std::uint8_t> &message() const { return message_; }

private:
    DeviceReply() = default;
    DeviceReply(MessageMode mode, MessageId id);

    std::vector<std::uint8_t> message_;
};

// A device that speaks the Corble control protocol over USB HID, as the host
// sees it through the test hidapi: 65-byte output reports (report id 0, zero
// padding) carry Ccobs1 frames in, 64-byte input reports carry the answers
// out. Control messages on channel 2 go to the handler registered for their
// id; ids without a handler stay unanswered. Every request is logged, and the
// answers of each id can be scripted to come late, not at all, as ERR or one
// byte short. A product family is a subclass that only registers handlers.
//
//   auto device = SimulatedCorbleDevice::plugIn<MyDevice>("/dev/hidraw3");
//   device->setHandler(MessageId{0x42}, [](const DeviceRequest &request) {
//       return DeviceReply::inf(request.id).u8(7);
//   });
//   device->script(MessageId::SERIAL_NUMBER, SimulatedCorbleDevice::Answer::ERROR, 1);
//   device->unplug();
//   device->plugBack("/dev/hidraw4");
//
// Everything runs on the GUI thread: answers are queued while the host writes,
// late answers from a single-shot timer.
class SimulatedCorbleDevice : public SimulatedHidDevice, public std::enable_shared_from_this<SimulatedCorbleDevice>
{
public:
    // How the device treats the requests of one message id.
    enum class Answer {
        NORMAL,    // answers at once
        LATE,      // answers after the scripted delay
        MISSING,   // never answers
        ERROR,     // answers ERR with the scripted error code
        MALFORMED, // answers with the message one byte short
    };

    using Handler = std::function<DeviceReply(const DeviceRequest &)>;

    explicit SimulatedCorbleDevice(HidDeviceDescription description);
    ~SimulatedCorbleDevice() override;

    // Makes a device of type `Device` and plugs it into the test hidapi.
    template <class Device, class... Args>
    static std::shared_ptr<Device> plugIn(Args &&...args)
    {
        auto device = std::make_shared<Device>(std::forward<Args>(args)...);
        HidSimulator::instance().plugIn(device);
        return device;
    }

    // Location string under which the host's HID locator lists this device.
    QString location() const;

    // Answers requests of `id` with `handler` from now on (replacing any
    // handler of the id). The handler sees every mode; it answers silence to
    // a mode it does not serve.
    void setHandler(MessageId id, Handler handler);

    // Scripts the next `times` requests of message `id` (a negative count:
    // every request). `errorCode` is the ERR code, `delayMs` the LATE delay.
    // MISSING and ERROR take the place of the handler (it is not called);
    // LATE and MALFORMED change what it answers, and its silence stays silence.
    void script(MessageId id, Answer answer, int times = -1, std::uint8_t errorCode = 8, int delayMs = 0);
    // Sends `reply` unasked: at once (from inside a handler it goes out before
    // the handler's own answer, as a duplicate or a stranger's message would),
    // or `delayMs` later (lost when the device is unplugged by then), as a late
    // answer or a stray message would come.
    void sendReply(const DeviceReply &reply, int delayMs = 0);

    // Forgets half-received frames, the login and the session, and whatever
    // the family forgets on a restart (onRestart).
    void resetDevice();
    // The device vanishes from the test hidapi and restarts: handles opened to
    // it fail from now on; a late answer falling due while it is away is lost.
    void unplug();
    // Comes back after unplug(), under its old path or `newPath`.
    void plugBack();
    void plugBack(const std::string &newPath);

    // Every request decoded so far, oldest first.
    const std::vector<DeviceRequest> &requests() const { return requests_; }
    int requestCount(MessageId id) const;
    // Ids of the requests so far, in order.
    std::vector<MessageId> requestIds() const;
    void clearRequests() { requests_.clear(); }

    // The operator login of a family that registers it (registerOperatorLogin).
    bool operatorLoggedIn() const { return operatorLoggedIn_; }
    void setOperatorLoggedIn(bool loggedIn) { operatorLoggedIn_ = loggedIn; }
    // Replaces the family's test password, e.g. to make every proof wrong.
    void setPassword(const QByteArray &password) { passwordOverride_ = password; }
    // Hash algorithm reported in the login status and session replies (1 unless set).
    void setHashAlgorithm(std::uint8_t algorithm) { hashAlgorithm_ = algorithm; }
    // Login replies carry a session number other than the one handed out.
    void setWrongLoginSessionId(bool wrong) { wrongLoginSessionId_ = wrong; }

    void onOutputReport(const HidReport &report) override;

protected:
    // What the family forgets when the device restarts or is unplugged,
    // besides the login and the session, which go in any case.
    virtual void onRestart() {}

    // Registers `answer` for the GETs of `id`; other modes stay unanswered.
    void answerGets(MessageId id, std::function<DeviceReply()> answer);

    // Byte i of session number n is n * factor + i * step + offset (mod 256).
    struct SessionPattern
    {
        unsigned factor;
        unsigned step;
        unsigned offset;
    };
    // Registers the operator login: the login status (GET 0x52), a 16-byte
    // session per request (GET 0x51) and the login (SET 0x50), whose proof
    // must be SHA-256 of the session followed by the password, for the
    // operator role and the session handed out last. With `answersLogout`,
    // also the logout (SET 0x53), which ends an operator login it names.
    void registerOperatorLogin(SessionPattern pattern, bool answersLogout);
    // The password proofs are checked against unless setPassword replaced
    // it; empty refuses every proof.
    virtual QByteArray testPassword() const { return {}; }

private:
    struct Script
    {
        Answer answer = Answer::NORMAL;
        int times = 0;
        std::uint8_t errorCode = 0;
        int delayMs = 0;
    };
    class Framing;

    void handleMessage(const std::uint8_t *data, std::size_t length);
    void sendMessage(const std::vector<std::uint8_t> &message);
    void sendLater(const std::vector<std::uint8_t> &message, int delayMs);
    DeviceReply sessionReply(SessionPattern pattern);
    DeviceReply loginReply(const DeviceRequest &request);

    std::unique_ptr<Framing> framing_;
    // Parent of the late answers' timers, so none fires after the device died.
    QObject timerContext_;
    std::map<MessageId, Handler> handlers_;
    std::map<MessageId, Script> scripts_;
    std::vector<DeviceRequest> requests_;

    std::uint8_t hashAlgorithm_ = 1;
    std::optional<QByteArray> passwordOverride_;
    bool wrongLoginSessionId_ = false;
    bool operatorLoggedIn_ = false;
    std::uint8_t sessionId_ = 0;
    QByteArray session_;
};

} // namespace quu::test
