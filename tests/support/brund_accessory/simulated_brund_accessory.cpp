#include "support/brund_accessory/simulated_brund_accessory.h"

#include <QCryptographicHash>

namespace quu::test {

namespace {

constexpr std::uint8_t kUnauthorised = 4;
constexpr std::uint8_t kBadRequest = 3;
constexpr std::uint8_t kOperatorRole = 1;
constexpr std::size_t kSessionBytes = 16;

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

SimulatedBrundAccessory::SimulatedBrundAccessory(const std::string &path, std::uint8_t model)
    : SimulatedCorbleDevice(HidDeviceDescription{path, kVendorId, kProductId, L"", L"Simulated", L"Brund accessory", 0})
    , model_(model)
{
    registerIdentificationHandlers();
    registerLoginHandlers();
}

SimulatedBrundAccessory::~SimulatedBrundAccessory() = default;

std::shared_ptr<SimulatedBrundAccessory> SimulatedBrundAccessory::plugIn(const std::string &path, std::uint8_t model)
{
    return SimulatedCorbleDevice::plugIn<SimulatedBrundAccessory>(path, model);
}

void SimulatedBrundAccessory::setSoftwareVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
{
    version_ = {major, minor, patch};
}

void SimulatedBrundAccessory::onRestart()
{
    operatorLoggedIn_ = false;
    session_.clear();
}

void SimulatedBrundAccessory::answerGets(MessageId id, std::function<DeviceReply()> answer)
{
    setHandler(id, [answer = std::move(answer)](const DeviceRequest &request) {
        return request.mode == MessageMode::GET ? answer() : DeviceReply::silence();
    });
}

void SimulatedBrundAccessory::registerIdentificationHandlers()
{
    answerGets(MessageId::SOFTWARE_VERSION, [this] {
        return DeviceReply::inf(MessageId::SOFTWARE_VERSION).bytes(version_).u16(0x0007);
    });
    answerGets(MessageId::SERIAL_NUMBER, [this] { return DeviceReply::inf(MessageId::SERIAL_NUMBER).bytes(serial_); });
    answerGets(MessageId::PRODUCT_TYPE, [this] {
        return DeviceReply::inf(MessageId::PRODUCT_TYPE).u16(static_cast<std::uint16_t>(productType_)).u16(1).u16(0);
    });
    answerGets(MessageId::HARDWARE_VERSION,
               [this] { return DeviceReply::inf(MessageId::HARDWARE_VERSION).u8(hardwareRevision_); });
    answerGets(MessageId::USER_VERIFICATION_CODE,
               [this] { return DeviceReply::inf(MessageId::USER_VERIFICATION_CODE).u32(userVerificationCode_); });
    answerGets(MessageId::FEATURE_UNLOCKS, [this] {
        return DeviceReply::inf(MessageId::FEATURE_UNLOCKS).u32(featureUnlocks_[0]).u32(featureUnlocks_[1]);
    });
    answerGets(MessageId::PRODUCT_MODEL, [this] {
        if (modelNotReadyPolls_ > 0) {
            --modelNotReadyPolls_;
            return DeviceReply::inf(MessageId::PRODUCT_MODEL).u8(0);
        }
        return DeviceReply::inf(MessageId::PRODUCT_MODEL).u8(model_);
    });
    answerGets(MessageId::COMPONENT_VALIDITY, [this] {
        if (validityNeedsLogin_ && !operatorLoggedIn_)
            return DeviceReply::err(MessageId::COMPONENT_VALIDITY, kUnauthorised);
        bool complete = true;
        if (validityIncompletePolls_ != 0) {
            complete = false;
            if (validityIncompletePolls_ > 0)
                --validityIncompletePolls_;
        }
        return DeviceReply::inf(MessageId::COMPONENT_VALIDITY)
            .u8(complete ? 1 : 0)
            .u32(validFlags_)
            .u32(validMask_);
    });
}

void SimulatedBrundAccessory::registerLoginHandlers()
{
    answerGets(MessageId::USER_LOGIN_STATUS, [this] {
        return DeviceReply::inf(MessageId::USER_LOGIN_STATUS)
            .u8(hashAlgorithm_)
            .u8(static_cast<std::uint8_t>(operatorLoggedIn_ ? 1u << kOperatorRole : 0u))
            .u8(0);
    });
    answerGets(MessageId::USER_LOGIN_SESSION, [this] { return sessionReply(); });
    setHandler(MessageId::USER_LOGIN, [this](const DeviceRequest &request) {
        return request.mode == MessageMode::SET ? loginReply(request) : DeviceReply::silence();
    });
    setHandler(MessageId::USER_LOGOUT, [this](const DeviceRequest &request) {
        if (request.mode != MessageMode::SET || request.body.empty())
            return DeviceReply::silence();
        if (request.body[0] & (1u << kOperatorRole))
            operatorLoggedIn_ = false;
        return DeviceReply::inf(MessageId::USER_LOGOUT).u8(request.body[0]).u8(0);
    });
}

DeviceReply SimulatedBrundAccessory::sessionReply()
{
    ++sessionId_;
    session_.clear();
    for (std::size_t i = 0; i < kSessionBytes; ++i)
        session_.append(static_cast<char>(sessionId_ * 31 + i * 7 + 5));
    return DeviceReply::inf(MessageId::USER_LOGIN_SESSION)
        .u8(hashAlgorithm_)
        .u8(sessionId_)
        .u8(static_cast<std::uint8_t>(session_.size()))
        .bytes(session_);
}

DeviceReply SimulatedBrundAccessory::loginReply(const DeviceRequest &request)
{
    // SET body: session number, user, proof with a one-byte length prefix.
    const std::vector<std::uint8_t> &body = request.body;
    if (body.size() < 3 || body.size() != 3u + body[2])
        return DeviceReply::err(MessageId::USER_LOGIN, kBadRequest);
    const std::uint8_t sessionId = body[0];
    const std::uint8_t user = body[1];
    const QByteArray proof(reinterpret_cast<const char *>(body.data() + 3), body[2]);
    const QByteArray password = passwordOverride_ ? *passwordOverride_ : testBrundPassword(model_);
    const QByteArray expected = QCryptographicHash::hash(session_ + password, QCryptographicHash::Sha256);
    if (session_.isEmpty() || sessionId != sessionId_ || user != kOperatorRole || password.isEmpty()
        || proof != expected)
        return DeviceReply::err(MessageId::USER_LOGIN, kUnauthorised);
    // The session stays valid until the next one is handed out, so a login
    // repeated after a lost reply is accepted again.
    operatorLoggedIn_ = true;
    const std::uint8_t answeredId = wrongLoginSessionId_ ? static_cast<std::uint8_t>(sessionId + 1) : sessionId;
    return DeviceReply::inf(MessageId::USER_LOGIN).u8(answeredId).u8(user).u8(0);
}

} // namespace quu::test
