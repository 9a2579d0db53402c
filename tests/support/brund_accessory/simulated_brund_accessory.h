#pragma once

#include "support/corble_device/simulated_corble_device.h"

#include <QByteArray>
#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quu::test {

// TEST-ONLY device password of a Brund model variant (1 = QY21, 2 = QY26): 16
// labelled ASCII bytes that no real accessory uses. Empty for other variants.
QByteArray testBrundPassword(int modelVariant);

// A Brund accessory on USB (vendor 0x2B5D, product 0x1032): a simulated Corble
// device with the handlers of identification and login. It answers GETs (and
// the SETs of login and logout) with bodies of exactly the accessory's
// lengths, checks login proofs (SHA-256 of the session followed by the model's
// password) and remembers an operator login until it is reset or unplugged.
//
//   auto accessory = SimulatedBrundAccessory::plugIn("/dev/hidraw3");
//   accessory->setModel(2);
//   accessory->script(MessageId::SERIAL_NUMBER, Answer::ERROR, 1);
//
// It also takes firmware: file puts (message 0x4E) into any file id, 0x2B49
// and 0x2B4A being the two core images, each chunk stored at the offset it
// names and answered with the offset wanted next; and a restart request
// (0x05), after which it vanishes from the test hidapi and comes back as its
// restart script says.
class SimulatedBrundAccessory : public SimulatedCorbleDevice
{
public:
    static constexpr std::uint16_t kVendorId = 0x2B5D;
    static constexpr std::uint16_t kProductId = 0x1032;
    static constexpr ProductType kProductType{162};

    // Reports by default: product type 162, version 1.4.2, hardware revision 3,
    // serial 0123456789abcdef1032547698badcfe, the model given, a complete
    // validity check with flags and mask 0b11; validity is refused until an
    // operator logs in. The login password is the model's TEST-ONLY password.
    // User verification code 58213; feature unlocks 0x0000000F and 0x00000006.
    explicit SimulatedBrundAccessory(const std::string &path, std::uint8_t model = 2);
    ~SimulatedBrundAccessory() override;

    // Makes an accessory of the given model and plugs it into the test hidapi.
    static std::shared_ptr<SimulatedBrundAccessory> plugIn(const std::string &path, std::uint8_t model = 2);

    // What the accessory reports.
    void setProductType(ProductType productType) { productType_ = productType; }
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
    // Component validity is refused (ERR UNAUTHORISED) until an operator logs in.
    void setValidityNeedsLogin(bool needsLogin) { validityNeedsLogin_ = needsLogin; }

    // ---- file put ----
    // The two forms of the file-put INF that devices send: with the data's
    // length prefix (an empty vector), or ending right after the offset.
    enum class FilePutReplyForm { WITH_DATA_PREFIX, OFFSET_ONLY };
    void setFilePutReplyForm(FilePutReplyForm form) { filePutReplyForm_ = form; }
    // The next replies to file-put SETs name these offsets, in order, in place
    // of the one the accessory wants (the chunk is stored all the same).
    void scriptFilePutOffsets(const std::vector<std::uint32_t> &offsets);
    // How late (ms, 0: at once) the answer to a file-put SET of this file
    // id, offset and data length comes.
    using FilePutReplyDelay = std::function<int(std::uint16_t fileId, std::uint32_t offset, std::size_t length)>;
    // Answers file-put SETs as late as `delay` says (empty: all at once). The
    // chunk itself is taken at once, so a chunk resent meanwhile is answered
    // as well, and both answers come.
    void setFilePutReplyDelay(FilePutReplyDelay delay) { filePutReplyDelay_ = std::move(delay); }
    // The answer to the next file-put SET at `chunkOffset` is preceded by an
    // INF naming `fileId` and `offset`, as a late answer to a put of another
    // file would be.
    void scriptStrayFilePutReply(std::uint32_t chunkOffset, std::uint16_t fileId, std::uint32_t offset);
    // The next `times` closing chunks of a non-empty file (any number when
    // negative) are not taken: the answer names the file's last byte, as a
    // device that wants that byte again would.
    void setClosingStepBacks(int times) { closingStepBacks_ = times; }
    // What a file holds: chunks are stored at their offset (a resent chunk
    // overwrites the same bytes; offset 0 starts the file anew); a chunk
    // beyond the end is refused by asking for the end. Closed once the empty
    // chunk at its end arrived.
    std::vector<std::uint8_t> storedFile(std::uint16_t fileId) const;
    bool fileClosed(std::uint16_t fileId) const;

    // ---- restart ----
    // What a restart request (SET 0x05) does. The accessory answers it (or
    // not), vanishes vanishAfterMs later (open handles fail, enumeration no
    // longer lists it) and, unless it never comes back, is plugged in again
    // returnAfterMs after vanishing, at `newPath` (empty: the old path), with
    // the serial number and software version given (unset: unchanged).
    struct RestartScript
    {
        bool answerReset = true;
        int vanishAfterMs = 20;
        bool comesBack = true;
        int returnAfterMs = 50;
        std::string newPath;
        std::optional<std::array<std::uint8_t, 16>> serialNumber;
        std::optional<std::array<std::uint8_t, 3>> softwareVersion;
    };
    void setRestartScript(const RestartScript &script) { restartScript_ = script; }
    // Restart requests taken so far.
    int restarts() const { return restarts_; }

protected:
    // The model's TEST-ONLY password.
    QByteArray testPassword() const override;

private:
    void registerIdentificationHandlers();
    void registerUpdateHandlers();

    DeviceReply filePutReply(const DeviceRequest &request);
    DeviceReply filePutInf(std::uint16_t fileId, std::uint32_t offset) const;
    void restart();

    struct StoredFile
    {
        std::vector<std::uint8_t> bytes;
        bool closed = false;
    };

    ProductType productType_ = kProductType;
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
    bool validityNeedsLogin_ = true;
    FilePutReplyForm filePutReplyForm_ = FilePutReplyForm::WITH_DATA_PREFIX;
    std::vector<std::uint32_t> scriptedOffsets_;
    FilePutReplyDelay filePutReplyDelay_;
    struct StrayReply
    {
        std::uint32_t chunkOffset;
        std::uint16_t fileId;
        std::uint32_t offset;
    };
    std::vector<StrayReply> strayReplies_;
    int closingStepBacks_ = 0;
    std::map<std::uint16_t, StoredFile> files_;
    RestartScript restartScript_;
    int restarts_ = 0;
    // Parent of the restart's timers, so none fires after the accessory died.
    QObject restartTimers_;
};

} // namespace quu::test
