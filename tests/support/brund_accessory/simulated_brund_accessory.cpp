#include "support/brund_accessory/simulated_brund_accessory.h"

#include <QCryptographicHash>
#include <QTimer>

#include <algorithm>

namespace quu::test {

namespace {

constexpr std::uint8_t kUnauthorised = 4;
constexpr std::uint8_t kBadRequest = 3;
constexpr std::uint8_t kOperatorRole = 1;
constexpr std::size_t kSessionBytes = 16;
constexpr std::uint8_t kParameterError = 2;
// File-put SET body: file id, offset, data length, then the data.
constexpr std::size_t kFilePutHeadBytes = 8;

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
    registerUpdateHandlers();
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

namespace quu::test {

void SimulatedBrundAccessory::scriptFilePutOffsets(const std::vector<std::uint32_t> &offsets)
{
    scriptedOffsets_.insert(scriptedOffsets_.end(), offsets.begin(), offsets.end());
}

std::vector<std::uint8_t> SimulatedBrundAccessory::storedFile(std::uint16_t fileId) const
{
    const auto found = files_.find(fileId);
    return found == files_.end() ? std::vector<std::uint8_t>() : found->second.bytes;
}

bool SimulatedBrundAccessory::fileClosed(std::uint16_t fileId) const
{
    const auto found = files_.find(fileId);
    return found != files_.end() && found->second.closed;
}

void SimulatedBrundAccessory::registerUpdateHandlers()
{
    setHandler(MessageId::FILE_PUT, [this](const DeviceRequest &request) {
        if (request.mode == MessageMode::GET && request.body.size() >= 2) {
            const auto fileId = static_cast<std::uint16_t>(request.body[0] << 8 | request.body[1]);
            return filePutInf(fileId, static_cast<std::uint32_t>(storedFile(fileId).size()));
        }
        return request.mode == MessageMode::SET ? filePutReply(request) : DeviceReply::silence();
    });
    setHandler(MessageId::SOFTWARE_RESET, [this](const DeviceRequest &request) {
        if (request.mode != MessageMode::SET)
            return DeviceReply::silence();
        restart();
        return restartScript_.answerReset ? DeviceReply::inf(MessageId::SOFTWARE_RESET) : DeviceReply::silence();
    });
}

DeviceReply SimulatedBrundAccessory::filePutReply(const DeviceRequest &request)
{
    const std::vector<std::uint8_t> &body = request.body;
    if (body.size() < kFilePutHeadBytes)
        return DeviceReply::err(MessageId::FILE_PUT, kParameterError);
    const auto fileId = static_cast<std::uint16_t>(body[0] << 8 | body[1]);
    const std::uint32_t offset = static_cast<std::uint32_t>(body[2]) << 24 | static_cast<std::uint32_t>(body[3]) << 16
                                 | static_cast<std::uint32_t>(body[4]) << 8 | body[5];
    const std::size_t length = static_cast<std::size_t>(body[6] << 8 | body[7]);
    if (body.size() != kFilePutHeadBytes + length)
        return DeviceReply::err(MessageId::FILE_PUT, kParameterError);

    StoredFile &file = files_[fileId];
    if (offset == 0) {
        file.bytes.clear();
        file.closed = false;
    }
    if (offset <= file.bytes.size()) {
        if (length == 0 && offset == file.bytes.size()) {
            file.closed = true;
        } else {
            // Written in place: a resent chunk leaves the same bytes.
            file.bytes.resize(std::max(file.bytes.size(), offset + length));
            std::copy(body.begin() + kFilePutHeadBytes, body.end(),
                      file.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        }
    }
    std::uint32_t wanted = static_cast<std::uint32_t>(file.bytes.size());
    if (!scriptedOffsets_.empty()) {
        wanted = scriptedOffsets_.front();
        scriptedOffsets_.erase(scriptedOffsets_.begin());
    }
    return filePutInf(fileId, wanted);
}

DeviceReply SimulatedBrundAccessory::filePutInf(std::uint16_t fileId, std::uint32_t offset) const
{
    DeviceReply reply = DeviceReply::inf(MessageId::FILE_PUT);
    reply.u16(fileId).u32(offset);
    if (filePutReplyForm_ == FilePutReplyForm::WITH_DATA_PREFIX)
        reply.u16(0);
    return reply;
}

void SimulatedBrundAccessory::restart()
{
    ++restarts_;
    const RestartScript script = restartScript_;
    // Vanishes a little later, so an answer already queued still reaches the host.
    QTimer::singleShot(script.vanishAfterMs, &restartTimers_, [this, script] {
        if (!isPlugged())
            return;
        unplug();
        if (!script.comesBack)
            return;
        QTimer::singleShot(script.returnAfterMs, &restartTimers_, [this, script] {
            if (script.serialNumber)
                serial_ = *script.serialNumber;
            if (script.softwareVersion)
                version_ = *script.softwareVersion;
            if (script.newPath.empty())
                plugBack();
            else
                plugBack(script.newPath);
        });
    });
}

} // namespace quu::test
