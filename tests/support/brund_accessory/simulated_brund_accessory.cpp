/*
 * Simulates a Brund accessory on top of the simulated Corble device. The constructor registers
 * handlers for the identification GETs, the operator login and the update messages, and each
 * handler builds its reply from member state that the test's setters can change at any time.
 * File-put SETs go through filePutReply: the chunk is stored in files_ and the reply names the
 * offset wanted next. That reply can be replaced by scripted offsets, preceded by a scripted stray
 * INF, or delayed. A software-reset SET counts the restart, then two chained Qt single-shot
 * timers, parented to restartTimers_, unplug the device and may plug it back in; these timers fire
 * only while a Qt event loop runs.
 */
#include "support/brund_accessory/simulated_brund_accessory.h"

#include <QTimer>

#include <algorithm>

namespace quu::test {

namespace {

// File-put SET body: file id, offset, data length, then the data.
constexpr std::size_t kFilePutHeadBytes = 8;

} // namespace

// Variants 1 and 2 get fixed test-only byte strings and any other variant gets an empty array, so
// loginReply refuses every login for such a model unless a password override is set.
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
    // Sessions are generated from pattern {31, 7, 5}, and the true flag makes logout SETs answered
    // too.
    registerOperatorLogin(SessionPattern{31, 7, 5}, true);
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

QByteArray SimulatedBrundAccessory::testPassword() const
{
    return testBrundPassword(model_);
}

void SimulatedBrundAccessory::registerIdentificationHandlers()
{
    // Body: the three version bytes, then a fixed 16-bit word.
    answerGets(MessageId::SOFTWARE_VERSION, [this] {
        return DeviceReply::inf(MessageId::SOFTWARE_VERSION).bytes(version_).u16(0x0007);
    });
    answerGets(MessageId::SERIAL_NUMBER, [this] { return DeviceReply::inf(MessageId::SERIAL_NUMBER).bytes(serial_); });
    answerGets(MessageId::PRODUCT_TYPE, [this] {
        // Body: the product type, then the fixed words 1 and 0.
        return DeviceReply::inf(MessageId::PRODUCT_TYPE).u16(static_cast<std::uint16_t>(productType_)).u16(1).u16(0);
    });
    answerGets(MessageId::HARDWARE_VERSION,
               [this] { return DeviceReply::inf(MessageId::HARDWARE_VERSION).u8(hardwareRevision_); });
    answerGets(MessageId::USER_VERIFICATION_CODE,
               [this] { return DeviceReply::inf(MessageId::USER_VERIFICATION_CODE).u32(userVerificationCode_); });
    // Both words are written high byte first, in array order.
    answerGets(MessageId::FEATURE_UNLOCKS, [this] {
        return DeviceReply::inf(MessageId::FEATURE_UNLOCKS).u32(featureUnlocks_[0]).u32(featureUnlocks_[1]);
    });
    answerGets(MessageId::PRODUCT_MODEL, [this] {
        // Countdown of "not ready" answers: with 2 polls set, the first two GETs answer 0 and the
        // third answers model_.
        if (modelNotReadyPolls_ > 0) {
            --modelNotReadyPolls_;
            return DeviceReply::inf(MessageId::PRODUCT_MODEL).u8(0);
        }
        return DeviceReply::inf(MessageId::PRODUCT_MODEL).u8(model_);
    });
    answerGets(MessageId::COMPONENT_VALIDITY, [this] {
        // The login check comes before the poll counting, so refused requests do not use up
        // incomplete answers.
        if (validityNeedsLogin_ && !operatorLoggedIn())
            return DeviceReply::err(MessageId::COMPONENT_VALIDITY, DeviceReply::kUnauthorised);
        bool complete = true;
        // A positive count goes down by one per answer, a negative one never changes, so it stays
        // incomplete for good. With 1 set, the first answer is incomplete and the next is
        // complete.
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

} // namespace quu::test

namespace quu::test {

// Appends, so repeated calls queue up; filePutReply takes one offset per stored-chunk reply.
void SimulatedBrundAccessory::scriptFilePutOffsets(const std::vector<std::uint32_t> &offsets)
{
    scriptedOffsets_.insert(scriptedOffsets_.end(), offsets.begin(), offsets.end());
}

// Matched only by the chunk's offset, whatever its file id; the first match is used once.
void SimulatedBrundAccessory::scriptStrayFilePutReply(std::uint32_t chunkOffset, std::uint16_t fileId,
                                                      std::uint32_t offset)
{
    strayReplies_.push_back({chunkOffset, fileId, offset});
}

// Uses find, so an unknown id yields an empty vector without creating an entry; a GET on the
// file-put message reads sizes through here.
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
    // A GET with at least a file id reports the stored size as the offset; a shorter GET falls
    // through to the mode check and gets silence.
    setHandler(MessageId::FILE_PUT, [this](const DeviceRequest &request) {
        if (request.mode == MessageMode::GET && request.body.size() >= 2) {
            const std::uint16_t fileId = request.u16At(0);
            return filePutInf(fileId, static_cast<std::uint32_t>(storedFile(fileId).size()));
        }
        if (request.mode != MessageMode::SET)
            return DeviceReply::silence();
        // Computed first, so the chunk is stored at once even when its answer is delayed; a body
        // too short for the head returns the parameter error without a stray reply or a delay.
        const DeviceReply reply = filePutReply(request);
        if (request.body.size() < kFilePutHeadBytes)
            return reply;
        const std::uint16_t fileId = request.u16At(0);
        const std::uint32_t offset = request.u32At(2);
        const std::size_t length = request.u16At(6);
        // The stray INF goes out before the real answer and is erased, so it fires only once.
        const auto stray = std::find_if(strayReplies_.begin(), strayReplies_.end(),
                                        [offset](const StrayReply &r) { return r.chunkOffset == offset; });
        if (stray != strayReplies_.end()) {
            sendReply(filePutInf(stray->fileId, stray->offset));
            strayReplies_.erase(stray);
        }
        // Without a delay function, or with a result of zero or less, the reply goes back to
        // handleMessage, which applies any script. A delayed reply is sent here, and the handler
        // returns silence so handleMessage sends nothing more.
        const int delayMs = filePutReplyDelay_ ? filePutReplyDelay_(fileId, offset, length) : 0;
        if (delayMs <= 0)
            return reply;
        sendReply(reply, delayMs);
        return DeviceReply::silence();
    });
    setHandler(MessageId::SOFTWARE_RESET, [this](const DeviceRequest &request) {
        if (request.mode != MessageMode::SET)
            return DeviceReply::silence();
        restart();
        // restart only schedules the vanishing, so this answer is still sent before the device
        // unplugs.
        return restartScript_.answerReset ? DeviceReply::inf(MessageId::SOFTWARE_RESET) : DeviceReply::silence();
    });
}

// The body must hold exactly the 8-byte head plus the data, for example 11 bytes for a 3-byte
// chunk; any other size is a parameter error.
DeviceReply SimulatedBrundAccessory::filePutReply(const DeviceRequest &request)
{
    const std::vector<std::uint8_t> &body = request.body;
    if (body.size() < kFilePutHeadBytes)
        return DeviceReply::err(MessageId::FILE_PUT, DeviceReply::kParameterError);
    const std::uint16_t fileId = request.u16At(0);
    const std::uint32_t offset = request.u32At(2);
    const std::size_t length = request.u16At(6);
    if (body.size() != kFilePutHeadBytes + length)
        return DeviceReply::err(MessageId::FILE_PUT, DeviceReply::kParameterError);

    // operator[] creates an entry for a new id, whatever the offset.
    StoredFile &file = files_[fileId];
    // Offset 0 restarts the file. An empty chunk at offset 0 therefore clears it and then closes
    // it as an empty file, because the step-back below needs a non-zero offset.
    if (offset == 0) {
        file.bytes.clear();
        file.closed = false;
    }
    // Closing means an empty chunk exactly at the end. With step-backs pending, a 100-byte file
    // closed at 100 gets a reply naming 99 and stays open; a negative count does this every time.
    const bool closing = length == 0 && offset == file.bytes.size();
    if (closing && offset > 0 && closingStepBacks_ != 0) {
        if (closingStepBacks_ > 0)
            --closingStepBacks_;
        return filePutInf(fileId, offset - 1);
    }
    // A chunk past the end stores nothing, so the reply below names the current size: with 10
    // bytes stored, a chunk at 20 gets 10.
    if (offset <= file.bytes.size()) {
        if (closing) {
            file.closed = true;
        } else {
            // Written in place: a resent chunk leaves the same bytes.
            file.bytes.resize(std::max(file.bytes.size(), offset + length));
            std::copy(body.begin() + kFilePutHeadBytes, body.end(),
                      file.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        }
    }
    // A scripted offset replaces the size in any reply that reaches here, including one for a
    // refused chunk past the end; step-backs and parameter errors leave the queue untouched.
    std::uint32_t wanted = static_cast<std::uint32_t>(file.bytes.size());
    if (!scriptedOffsets_.empty()) {
        wanted = scriptedOffsets_.front();
        scriptedOffsets_.erase(scriptedOffsets_.begin());
    }
    return filePutInf(fileId, wanted);
}

// Body: file id and offset, plus a zero 16-bit length in the data-prefix form; GET answers, stray
// replies and step-backs use this too.
DeviceReply SimulatedBrundAccessory::filePutInf(std::uint16_t fileId, std::uint32_t offset) const
{
    DeviceReply reply = DeviceReply::inf(MessageId::FILE_PUT);
    reply.u16(fileId).u32(offset);
    if (filePutReplyForm_ == FilePutReplyForm::WITH_DATA_PREFIX)
        reply.u16(0);
    return reply;
}

// The script is copied now, so a later setRestartScript call does not change a restart that is
// already pending.
void SimulatedBrundAccessory::restart()
{
    ++restarts_;
    const RestartScript script = restartScript_;
    // Vanishes a little later, so an answer already queued still reaches the host.
    QTimer::singleShot(script.vanishAfterMs, &restartTimers_, [this, script] {
        // If the test unplugged the device meanwhile, nothing happens, and the device does not
        // come back either.
        if (!isPlugged())
            return;
        // unplug also resets the framing and the login through resetDevice.
        unplug();
        if (!script.comesBack)
            return;
        QTimer::singleShot(script.returnAfterMs, &restartTimers_, [this, script] {
            // The new serial and version are set before plugging back, so the first answers after
            // the return already report them.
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
