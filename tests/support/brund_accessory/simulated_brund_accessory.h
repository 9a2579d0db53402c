#pragma once

#include "support/hidapi_sim/hid_simulator.h"

#include <QByteArray>
#include <QObject>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quu::test {

// TEST-ONLY device password of a Brund model variant (1 = QY21, 2 = QY26): 16
// labelled ASCII bytes that no real accessory uses. Empty for other variants.
QByteArray testBrundPassword(int modelVariant);

// A Brund accessory on USB (vendor 0x2B5D, product 0x1032) as the host sees it
// through hidapi: 65-byte output reports (report id 0, zero padding) carry
// Ccobs1 frames in, 64-byte input reports carry the answers out. It answers the
// control messages of identification on channel 2 with bodies of exactly the
// accessory's lengths, checks login proofs (SHA-256 of the session followed by
// the model's password) and remembers an operator login until it is reset or
// unplugged. Every answer can be scripted to fail.
//
//   auto accessory = SimulatedBrundAccessory::plugIn("/dev/hidraw3");
//   accessory->setModel(2);
//   accessory->script(SimulatedBrundAccessory::kSerialNumberId, Answer::ERROR, 1);
//
// Everything runs on the GUI thread: answers are queued while the host writes,
// late answers from a single-shot timer.
class SimulatedBrundAccessory : public SimulatedHidDevice
{
public:
    static constexpr std::uint16_t kVendorId = 0x2B5D;
    static constexpr std::uint16_t kProductId = 0x1032;
    static constexpr std::uint16_t kProductType = 162;

    // Message ids the accessory answers.
    static constexpr std::uint16_t kSoftwareVersionId = 0x03;
    static constexpr std::uint16_t kSerialNumberId = 0x11;
    static constexpr std::uint16_t kProductTypeId = 0x14;
    static constexpr std::uint16_t kHardwareVersionId = 0x23;
    static constexpr std::uint16_t kUserVerificationCodeId = 0x38;
    static constexpr std::uint16_t kFeatureUnlocksId = 0x4B;
    static constexpr std::uint16_t kUserLoginId = 0x50;
    static constexpr std::uint16_t kUserLoginSessionId = 0x51;
    static constexpr std::uint16_t kUserLoginStatusId = 0x52;
    static constexpr std::uint16_t kUserLogoutId = 0x53;
    static constexpr std::uint16_t kProductModelId = 0x6E;
    static constexpr std::uint16_t kComponentValidityId = 0x6F;

    // How the accessory treats the requests of one message id.
    enum class Answer {
        NORMAL,    // answers at once
        LATE,      // answers after the scripted delay
        MISSING,   // never answers
        ERROR,     // answers ERR with the scripted error code
        MALFORMED, // answers INF with the body one byte short
    };

    // One request as the accessory decoded it.
    struct Request
    {
        std::uint8_t mode;
        std::uint16_t id;
        std::vector<std::uint8_t> body;
    };

    // Reports by default: product type 162, version 1.4.2, hardware revision 3,
    // serial 0123456789abcdef1032547698badcfe, the model given, a complete
    // validity check with flags and mask 0b11; validity is refused until an
    // operator logs in. The login password is the model's TEST-ONLY password.
    // User verification code 58213; feature unlocks 0x0000000F and 0x00000006.
    explicit SimulatedBrundAccessory(const std::string &path, std::uint8_t model = 2);
    ~SimulatedBrundAccessory() override;

    // Makes an accessory of the given model and plugs it into the test hidapi.
    static std::shared_ptr<SimulatedBrundAccessory> plugIn(const std::string &path, std::uint8_t model = 2);

    // Location string under which the host's HID locator lists this accessory.
    QString location() const;

    // What the accessory reports.
    void setProductType(std::uint16_t productType) { productType_ = productType; }
    void setSoftwareVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t patch);
    void setHardwareRevision(std::uint8_t revision) { hardwareRevision_ = revision; }
    void setSerialNumber(const std::array<std::uint8_t, 16> &serial) { serial_ = serial; }
    void setUserVerificationCode(std::uint32_t code) { userVerificationCode_ = code; }
    // The two words of the feature-unlock reply, in wire order.
    void setFeatureUnlocks(std::uint32_t firstWord, std::uint32_t secondWord)
    {
        featureUnlocks_ = {firstWord, secondWord};
    }
    // Model variant: 1 for QY21, 2 for QY26, anything else as given.
    void setModel(std::uint8_t model) { model_ = model; }
    // The first `polls` product-model answers report 0, "not ready".
    void setModelNotReadyPolls(int polls) { modelNotReadyPolls_ = polls; }
    // Component validity; the first `polls` answers report the check as
    // incomplete (a negative count: always incomplete).
    void setValidity(std::uint32_t flags, std::uint32_t mask)
    {
        validFlags_ = flags;
        validMask_ = mask;
    }
    void setValidityIncompletePolls(int polls) { validityIncompletePolls_ = polls; }
    // Hash algorithm reported in the login status and session replies.
    void setHashAlgorithm(std::uint8_t algorithm) { hashAlgorithm_ = algorithm; }
    // Replaces the model's test password, e.g. to make every proof wrong.
    void setPassword(const QByteArray &password) { passwordOverride_ = password; }
    // Login replies carry a session number other than the one handed out.
    void setWrongLoginSessionId(bool wrong) { wrongLoginSessionId_ = wrong; }
    // Component validity is refused (ERR UNAUTHORISED) until an operator logs in.
    void setValidityNeedsLogin(bool needsLogin) { validityNeedsLogin_ = needsLogin; }

    // Scripts the next `times` requests of message `id` (a negative count:
    // every request). `errorCode` is the ERR code, `delayMs` the LATE delay.
    void script(std::uint16_t id, Answer answer, int times = -1, std::uint8_t errorCode = 8, int delayMs = 0);

    bool operatorLoggedIn() const { return operatorLoggedIn_; }
    void setOperatorLoggedIn(bool loggedIn) { operatorLoggedIn_ = loggedIn; }
    // Forgets the login, pending polls and half-received frames, as a restart does.
    void resetDevice();
    // The accessory vanishes from the test hidapi and forgets its login.
    void unplug();

    // Every request decoded so far, oldest first.
    const std::vector<Request> &requests() const { return requests_; }
    int requestCount(std::uint16_t id) const;
    // Ids of the requests so far, in order.
    std::vector<std::uint16_t> requestIds() const;
    void clearRequests() { requests_.clear(); }

    void onOutputReport(const HidReport &report) override;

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
    // The INF reply to a request, or empty when the accessory stays silent.
    std::vector<std::uint8_t> answerFor(const Request &request);
    void sendFrame(const std::vector<std::uint8_t> &message);
    std::vector<std::uint8_t> sessionReply();
    std::vector<std::uint8_t> loginReply(const Request &request);

    std::unique_ptr<Framing> framing_;
    QObject timerContext_;
    std::map<std::uint16_t, Script> scripts_;
    std::vector<Request> requests_;

    std::uint16_t productType_ = kProductType;
    std::array<std::uint8_t, 3> version_{1, 4, 2};
    std::uint8_t hardwareRevision_ = 3;
    std::array<std::uint8_t, 16> serial_{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                         0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    std::uint8_t model_;
    std::uint32_t userVerificationCode_ = 58213;
    std::array<std::uint32_t, 2> featureUnlocks_{0x0000000F, 0x00000006};
    int modelNotReadyPolls_ = 0;
    std::uint32_t validFlags_ = 0x3;
    std::uint32_t validMask_ = 0x3;
    int validityIncompletePolls_ = 0;
    std::uint8_t hashAlgorithm_ = 1;
    std::optional<QByteArray> passwordOverride_;
    bool wrongLoginSessionId_ = false;
    bool validityNeedsLogin_ = true;
    bool operatorLoggedIn_ = false;
    std::uint8_t sessionId_ = 0;
    QByteArray session_;
};

} // namespace quu::test
