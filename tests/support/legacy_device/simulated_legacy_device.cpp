#include "support/legacy_device/simulated_legacy_device.h"

#include <QCryptographicHash>
#include <QTimer>

namespace quu::test {

namespace {

constexpr std::uint8_t kParameterError = 2;
constexpr std::uint8_t kBadRequest = 3;
constexpr std::uint8_t kUnauthorised = 4;
constexpr std::uint8_t kUnhandled = 9;
constexpr std::uint8_t kOperatorRole = 1;
constexpr std::size_t kSessionBytes = 16;
constexpr std::uint8_t kRecordStored = 2;

std::uint16_t readU16(const std::vector<std::uint8_t> &body, std::size_t at)
{
    return static_cast<std::uint16_t>(body[at] << 8 | body[at + 1]);
}

std::uint32_t readU32(const std::vector<std::uint8_t> &body, std::size_t at)
{
    return static_cast<std::uint32_t>(body[at]) << 24 | static_cast<std::uint32_t>(body[at + 1]) << 16
           | static_cast<std::uint32_t>(body[at + 2]) << 8 | body[at + 3];
}

} // namespace

QByteArray testLegacyPassword(std::uint16_t productType)
{
    if (productType == static_cast<std::uint16_t>(SimulatedLegacyDevice::kApplicationType))
        return QByteArrayLiteral("TEST-ONLY-LGAPPW");
    if (productType == static_cast<std::uint16_t>(SimulatedLegacyDevice::kBootloaderType))
        return QByteArrayLiteral("TEST-ONLY-LGBLPW");
    return {};
}

SimulatedLegacyDevice::SimulatedLegacyDevice(const std::string &path, Mode mode)
    : SimulatedCorbleDevice(HidDeviceDescription{path, kVendorId, kProductId, L"", L"Simulated", L"Legacy detector", 0})
    , mode_(mode)
{
    registerIdentificationHandlers();
    registerLoginHandlers();
    registerResetHandlers();
    registerFilePutHandler();
    registerSettingsRecordHandler();
}

SimulatedLegacyDevice::~SimulatedLegacyDevice() = default;

std::shared_ptr<SimulatedLegacyDevice> SimulatedLegacyDevice::plugIn(const std::string &path, Mode mode)
{
    return SimulatedCorbleDevice::plugIn<SimulatedLegacyDevice>(path, mode);
}

ProductType SimulatedLegacyDevice::productType() const
{
    if (productTypeOverride_)
        return *productTypeOverride_;
    return mode_ == Mode::BOOTLOADER ? kBootloaderType : kApplicationType;
}

void SimulatedLegacyDevice::setSoftwareVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
{
    version_ = {major, minor, patch};
}

void SimulatedLegacyDevice::setVersionAfterUpdate(std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
{
    versionAfterUpdate_ = {major, minor, patch};
}

QString SimulatedLegacyDevice::serialNumberText() const
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(serial_.data()), serial_.size()).toHex());
}

void SimulatedLegacyDevice::setRestartDelays(int vanishAfterMs, int backAfterMs)
{
    vanishAfterMs_ = vanishAfterMs;
    backAfterMs_ = backAfterMs;
}

std::vector<QByteArray> SimulatedLegacyDevice::completedPuts(std::uint16_t fileId) const
{
    const auto found = completedFiles_.find(fileId);
    return found == completedFiles_.end() ? std::vector<QByteArray>{} : found->second;
}

void SimulatedLegacyDevice::onRestart()
{
    operatorLoggedIn_ = false;
    session_.clear();
    fileOffsets_.clear();
    partialFiles_.clear();
    recordStatus_ = 0;
    nextRecordStatus_ = 0;
}

void SimulatedLegacyDevice::answerGets(MessageId id, std::function<DeviceReply()> answer)
{
    setHandler(id, [answer = std::move(answer)](const DeviceRequest &request) {
        return request.mode == MessageMode::GET ? answer() : DeviceReply::silence();
    });
}

void SimulatedLegacyDevice::registerIdentificationHandlers()
{
    answerGets(MessageId::PRODUCT_TYPE, [this] {
        return DeviceReply::inf(MessageId::PRODUCT_TYPE).u16(static_cast<std::uint16_t>(productType())).u16(1).u16(0);
    });
    answerGets(MessageId::HARDWARE_VERSION,
               [this] { return DeviceReply::inf(MessageId::HARDWARE_VERSION).u8(hardwareVersion_); });
    answerGets(MessageId::USER_VERIFICATION_CODE,
               [this] { return DeviceReply::inf(MessageId::USER_VERIFICATION_CODE).u32(userVerificationCode_); });
    answerGets(MessageId::SERIAL_NUMBER, [this] { return DeviceReply::inf(MessageId::SERIAL_NUMBER).bytes(serial_); });
    answerGets(MessageId::SOFTWARE_VERSION, [this] {
        return DeviceReply::inf(MessageId::SOFTWARE_VERSION).bytes(version_).u16(0);
    });
}

void SimulatedLegacyDevice::registerLoginHandlers()
{
    answerGets(MessageId::USER_LOGIN_STATUS, [this] {
        return DeviceReply::inf(MessageId::USER_LOGIN_STATUS)
            .u8(1)
            .u8(static_cast<std::uint8_t>(operatorLoggedIn_ ? 1u << kOperatorRole : 0u))
            .u8(0);
    });
    answerGets(MessageId::USER_LOGIN_SESSION, [this] { return sessionReply(); });
    setHandler(MessageId::USER_LOGIN, [this](const DeviceRequest &request) {
        return request.mode == MessageMode::SET ? loginReply(request) : DeviceReply::silence();
    });
}

DeviceReply SimulatedLegacyDevice::sessionReply()
{
    ++sessionId_;
    session_.clear();
    for (std::size_t i = 0; i < kSessionBytes; ++i)
        session_.append(static_cast<char>(sessionId_ * 17 + i * 11 + 3));
    return DeviceReply::inf(MessageId::USER_LOGIN_SESSION)
        .u8(1)
        .u8(sessionId_)
        .u8(static_cast<std::uint8_t>(session_.size()))
        .bytes(session_);
}

DeviceReply SimulatedLegacyDevice::loginReply(const DeviceRequest &request)
{
    // SET body: session number, user, proof with a one-byte length prefix.
    const std::vector<std::uint8_t> &body = request.body;
    if (body.size() < 3 || body.size() != 3u + body[2])
        return DeviceReply::err(MessageId::USER_LOGIN, kBadRequest);
    const QByteArray proof(reinterpret_cast<const char *>(body.data() + 3), body[2]);
    const QByteArray password =
        passwordOverride_ ? *passwordOverride_ : testLegacyPassword(static_cast<std::uint16_t>(productType()));
    const QByteArray expected = QCryptographicHash::hash(session_ + password, QCryptographicHash::Sha256);
    if (session_.isEmpty() || body[0] != sessionId_ || body[1] != kOperatorRole || password.isEmpty()
        || proof != expected)
        return DeviceReply::err(MessageId::USER_LOGIN, kUnauthorised);
    operatorLoggedIn_ = true;
    return DeviceReply::inf(MessageId::USER_LOGIN).u8(body[0]).u8(body[1]).u8(0);
}

void SimulatedLegacyDevice::registerResetHandlers()
{
    setHandler(MessageId::SOFTWARE_RESET_TO_BOOTLOADER, [this](const DeviceRequest &request) {
        if (request.mode != MessageMode::SET)
            return DeviceReply::silence();
        restartInto(Mode::BOOTLOADER);
        return answersResets_ ? DeviceReply::inf(MessageId::SOFTWARE_RESET_TO_BOOTLOADER) : DeviceReply::silence();
    });
    setHandler(MessageId::SOFTWARE_RESET, [this](const DeviceRequest &request) {
        if (request.mode != MessageMode::SET)
            return DeviceReply::silence();
        restartInto(staysInBootloader_ ? Mode::BOOTLOADER : Mode::APPLICATION);
        return answersResets_ ? DeviceReply::inf(MessageId::SOFTWARE_RESET) : DeviceReply::silence();
    });
}

void SimulatedLegacyDevice::restartInto(Mode target)
{
    resetTimes_.push_back(std::chrono::steady_clock::now());
    if (restarting_)
        return;
    restarting_ = true;
    // The answer goes out first; the device vanishes a little later, as a
    // real one does once it has sent its reply.
    QTimer::singleShot(vanishAfterMs_, &timerContext_, [this, target] {
        unplug();
        QTimer::singleShot(backAfterMs_, &timerContext_, [this, target] {
            mode_ = target;
            if (mode_ == Mode::APPLICATION && firmwareComplete_) {
                version_ = versionAfterUpdate_;
                firmwareComplete_ = false;
            }
            ++restartCount_;
            restarting_ = false;
            if (pathAfterRestart_)
                plugBack(*pathAfterRestart_);
            else
                plugBack();
        });
    });
}

void SimulatedLegacyDevice::registerFilePutHandler()
{
    setHandler(MessageId::FILE_PUT, [this](const DeviceRequest &request) { return filePutReply(request); });
}

DeviceReply SimulatedLegacyDevice::filePutReply(const DeviceRequest &request)
{
    if (request.mode != MessageMode::GET && request.mode != MessageMode::SET)
        return DeviceReply::silence();
    if (mode_ != Mode::BOOTLOADER)
        return DeviceReply::err(MessageId::FILE_PUT, kUnhandled);
    if (!operatorLoggedIn_)
        return DeviceReply::err(MessageId::FILE_PUT, kUnauthorised);
    if (request.body.size() < 2)
        return DeviceReply::err(MessageId::FILE_PUT, kBadRequest);
    const std::uint16_t fileId = readU16(request.body, 0);
    if (fileId != kFirmwareFileId)
        return DeviceReply::err(MessageId::FILE_PUT, kParameterError);
    const auto reply = [fileId](std::uint32_t offset) {
        return DeviceReply::inf(MessageId::FILE_PUT).u16(fileId).u32(offset).u16(0);
    };
    if (request.mode == MessageMode::GET)
        return reply(fileOffsets_[fileId]);

    // SET: file id, offset, data with a two-byte length prefix.
    const std::vector<std::uint8_t> &body = request.body;
    if (body.size() < 8 || body.size() != 8u + readU16(body, 6))
        return DeviceReply::err(MessageId::FILE_PUT, kBadRequest);
    const std::uint32_t offset = readU32(body, 2);
    QByteArray &file = partialFiles_[fileId];
    if (offset == 0)
        file.clear();
    if (offset != static_cast<std::uint32_t>(file.size()))
        // Not where the device stands: it asks for its own offset again.
        return reply(static_cast<std::uint32_t>(file.size()));
    const std::size_t length = body.size() - 8;
    if (length == 0) {
        completedFiles_[fileId].push_back(file);
        firmwareComplete_ = true;
        partialFiles_.erase(fileId);
        fileOffsets_.erase(fileId);
        return reply(offset);
    }
    ++dataPackets_;
    file.append(reinterpret_cast<const char *>(body.data() + 8), static_cast<qsizetype>(length));
    fileOffsets_[fileId] = static_cast<std::uint32_t>(file.size());
    return reply(static_cast<std::uint32_t>(file.size()));
}

void SimulatedLegacyDevice::registerSettingsRecordHandler()
{
    setHandler(MessageId::STORE_USER_SETTINGS_RECORD,
               [this](const DeviceRequest &request) { return settingsRecordReply(request); });
}

DeviceReply SimulatedLegacyDevice::settingsRecordReply(const DeviceRequest &request)
{
    if (request.mode != MessageMode::GET && request.mode != MessageMode::SET)
        return DeviceReply::silence();
    if (mode_ != Mode::APPLICATION)
        return DeviceReply::err(MessageId::STORE_USER_SETTINGS_RECORD, kUnhandled);
    if (!operatorLoggedIn_)
        return DeviceReply::err(MessageId::STORE_USER_SETTINGS_RECORD, kUnauthorised);
    if (request.body.size() != 3)
        return DeviceReply::err(MessageId::STORE_USER_SETTINGS_RECORD, kBadRequest);
    const std::array<std::uint8_t, 3> version{request.body[0], request.body[1], request.body[2]};
    const std::uint8_t before = recordStatus_;
    if (request.mode == MessageMode::SET && recordSupported_) {
        nextRecordStatus_ = 0;
        recordStatus_ = recordStatuses_.empty() ? 0 : recordStatuses_[nextRecordStatus_++];
    } else if (request.mode == MessageMode::GET && nextRecordStatus_ > 0
               && nextRecordStatus_ < recordStatuses_.size()) {
        recordStatus_ = recordStatuses_[nextRecordStatus_++];
    }
    if (recordStatus_ == kRecordStored && (before != kRecordStored || request.mode == MessageMode::SET))
        storedRecords_.push_back(version);
    return DeviceReply::inf(MessageId::STORE_USER_SETTINGS_RECORD)
        .bytes(version)
        .u8(recordSupported_ ? 1 : 0)
        .u8(recordStatus_);
}

} // namespace quu::test
