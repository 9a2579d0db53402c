/*
 * Builds the simulated legacy detector on a simulated Corble device. The constructor registers
 * message handlers that capture this and read or change shared state: mode_, the versions, the
 * file-put buffers and the settings-record status sequence. A reset handler calls restartInto,
 * which uses timers parented to timerContext_ to unplug the device and later plug it back,
 * switching mode_ in between. filePutReply assembles the firmware file in partialFiles_ and moves
 * it to completedFiles_ when an empty packet arrives. That sets firmwareComplete_, which the next
 * restart into the application turns into the after-update version.
 */
#include "support/legacy_device/simulated_legacy_device.h"

#include <QTimer>

namespace quu::test {

namespace {

// The record status that means stored; storedRecords_ grows only when the status reaches this
// value.
constexpr std::uint8_t kRecordStored = 2;

} // namespace

QByteArray testLegacyPassword(std::uint16_t productType)
{
    if (productType == static_cast<std::uint16_t>(SimulatedLegacyDevice::kApplicationType))
        return QByteArrayLiteral("TEST-ONLY-LGAPPW");
    if (productType == static_cast<std::uint16_t>(SimulatedLegacyDevice::kBootloaderType))
        return QByteArrayLiteral("TEST-ONLY-LGBLPW");
    // Only the two product types the device reports by default have a password, so an override to
    // any other type logs in against an empty password.
    return {};
}

SimulatedLegacyDevice::SimulatedLegacyDevice(const std::string &path, Mode mode)
    : SimulatedCorbleDevice(HidDeviceDescription{path, kVendorId, kProductId, L"", L"Simulated", L"Legacy detector", 0})
    , mode_(mode)
{
    registerIdentificationHandlers();
    registerOperatorLogin(SessionPattern{17, 11, 3}, false);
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
    // Hex of all 16 bytes in lower case, as QByteArray::toHex writes it; for example, the default
    // serial gives "00112233445566778899aabbccddeeff".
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

QByteArray SimulatedLegacyDevice::testPassword() const
{
    return testLegacyPassword(static_cast<std::uint16_t>(productType()));
}

void SimulatedLegacyDevice::onRestart()
{
    // The offsets are cleared too, so an offset preset with setFileOffset, or one left by a
    // broken-off put, reads as 0 after a restart.
    fileOffsets_.clear();
    partialFiles_.clear();
    // With nextRecordStatus_ at 0, a GET keeps status 0 until a new SET starts the sequence again.
    recordStatus_ = 0;
    nextRecordStatus_ = 0;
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

void SimulatedLegacyDevice::registerResetHandlers()
{
    setHandler(MessageId::SOFTWARE_RESET_TO_BOOTLOADER, [this](const DeviceRequest &request) {
        // Only a SET restarts the device; any other mode of a reset message gets no answer at all.
        if (request.mode != MessageMode::SET)
            return DeviceReply::silence();
        restartInto(Mode::BOOTLOADER);
        return answersResets_ ? DeviceReply::inf(MessageId::SOFTWARE_RESET_TO_BOOTLOADER) : DeviceReply::silence();
    });
    setHandler(MessageId::SOFTWARE_RESET, [this](const DeviceRequest &request) {
        if (request.mode != MessageMode::SET)
            return DeviceReply::silence();
        // With staysInBootloader_ set, firmwareComplete_ stays set until some later restart does
        // reach the application.
        restartInto(staysInBootloader_ ? Mode::BOOTLOADER : Mode::APPLICATION);
        return answersResets_ ? DeviceReply::inf(MessageId::SOFTWARE_RESET) : DeviceReply::silence();
    });
}

void SimulatedLegacyDevice::restartInto(Mode target)
{
    // Every request is timed, even one that arrives while a restart is pending; that request is
    // otherwise ignored, and the first request's target mode wins.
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
            // The new version applies only when the device comes back into the application after a
            // complete put. Clearing the flag means a later reset keeps that version.
            if (mode_ == Mode::APPLICATION && firmwareComplete_) {
                version_ = versionAfterUpdate_;
                firmwareComplete_ = false;
            }
            ++restartCount_;
            // restarting_ is cleared before the device reappears, so anything that observes the
            // plug-back finds it ready.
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
    // The order of the checks decides which error a request gets: a put to the application reports
    // unhandled even when no operator is logged in.
    if (request.mode != MessageMode::GET && request.mode != MessageMode::SET)
        return DeviceReply::silence();
    if (mode_ != Mode::BOOTLOADER)
        return DeviceReply::err(MessageId::FILE_PUT, DeviceReply::kUnhandled);
    if (!operatorLoggedIn())
        return DeviceReply::err(MessageId::FILE_PUT, DeviceReply::kUnauthorised);
    // A GET also needs the two bytes of the file id.
    if (request.body.size() < 2)
        return DeviceReply::err(MessageId::FILE_PUT, DeviceReply::kLengthError);
    const std::uint16_t fileId = request.u16At(0);
    if (fileId != kFirmwareFileId)
        return DeviceReply::err(MessageId::FILE_PUT, DeviceReply::kParameterError);
    const auto reply = [fileId](std::uint32_t offset) {
        return DeviceReply::inf(MessageId::FILE_PUT).u16(fileId).u32(offset).u16(0);
    };
    if (request.mode == MessageMode::GET)
        return reply(fileOffsets_[fileId]);

    // SET: file id, offset, data with a two-byte length prefix.
    const std::vector<std::uint8_t> &body = request.body;
    // Layout: file id at 0, offset as a u32 at 2, data length as a u16 at 6, data from 8. For
    // example, 100 data bytes need a 108-byte body; a body of 107 or 109 bytes gets a length
    // error.
    if (body.size() < 8 || body.size() != 8u + request.u16At(6))
        return DeviceReply::err(MessageId::FILE_PUT, DeviceReply::kLengthError);
    const std::uint32_t offset = request.u32At(2);
    QByteArray &file = partialFiles_[fileId];
    // Offset 0 starts the file over and discards any partial data.
    if (offset == 0)
        file.clear();
    // A SET is accepted against the bytes held, not against fileOffsets_. For example, with 512
    // bytes held, a SET at offset 1024 is answered with offset 512 and stores nothing.
    if (offset != static_cast<std::uint32_t>(file.size()))
        // Not where the device stands: it asks for its own offset again.
        return reply(static_cast<std::uint32_t>(file.size()));
    const std::size_t length = body.size() - 8;
    // An empty packet at the current end closes the file. Erasing its offset makes the next GET
    // report 0 again.
    if (length == 0) {
        completedFiles_[fileId].push_back(file);
        firmwareComplete_ = true;
        partialFiles_.erase(fileId);
        fileOffsets_.erase(fileId);
        return reply(offset);
    }
    // Only packets that carry data are counted.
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
        return DeviceReply::err(MessageId::STORE_USER_SETTINGS_RECORD, DeviceReply::kUnhandled);
    if (!operatorLoggedIn())
        return DeviceReply::err(MessageId::STORE_USER_SETTINGS_RECORD, DeviceReply::kUnauthorised);
    if (request.body.size() != 3)
        return DeviceReply::err(MessageId::STORE_USER_SETTINGS_RECORD, DeviceReply::kLengthError);
    const std::array<std::uint8_t, 3> version{request.body[0], request.body[1], request.body[2]};
    // The status before this request, so that a GET repeating an already stored status does not
    // record the version twice.
    const std::uint8_t before = recordStatus_;
    // Each SET restarts the sequence from its first entry, and an empty list gives status 0. When
    // the record is unsupported, a SET leaves the status as it was.
    if (request.mode == MessageMode::SET && recordSupported_) {
        nextRecordStatus_ = 0;
        recordStatus_ = recordStatuses_.empty() ? 0 : recordStatuses_[nextRecordStatus_++];
    } else if (request.mode == MessageMode::GET && nextRecordStatus_ > 0
               && nextRecordStatus_ < recordStatuses_.size()) {
        // A GET advances only after a SET has started the sequence, and only up to the last entry.
        // With {1, 1, 2}: the SET answers 1, the first GET 1, the second GET 2, and later GETs
        // stay at 2.
        recordStatus_ = recordStatuses_[nextRecordStatus_++];
    }
    // With {1, 1, 2}, the version is recorded once, on the GET that first reaches 2. A SET that
    // reports 2 records the version again every time.
    if (recordStatus_ == kRecordStored && (before != kRecordStored || request.mode == MessageMode::SET))
        storedRecords_.push_back(version);
    return DeviceReply::inf(MessageId::STORE_USER_SETTINGS_RECORD)
        .bytes(version)
        .u8(recordSupported_ ? 1 : 0)
        .u8(recordStatus_);
}

} // namespace quu::test
