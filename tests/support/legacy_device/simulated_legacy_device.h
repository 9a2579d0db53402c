#pragma once

#include "support/corble_device/simulated_corble_device.h"

#include <QByteArray>
#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quu::test {

// TEST-ONLY login password of the simulated legacy device's product types (16
// labelled ASCII bytes that no real device uses); empty for any other type.
QByteArray testLegacyPassword(std::uint16_t productType);

// A legacy (single-image) detector on USB (vendor 0x2B5D, product 0x10A7) that
// takes its firmware through its bootloader: a simulated Corble device with
// two modes, each reporting its own product type.
//
// Both modes answer the generic identifier's questions (product type,
// hardware version, user verification code, serial number, software version)
// and the operator login (proof: SHA-256 of the session followed by the
// mode's TEST-ONLY password). A reset request (SET of 0x13 to the
// bootloader, 0x05 to the application) is answered, then the device vanishes
// from the test hidapi and comes back in the requested mode, under the same
// or the configured new path; after a complete firmware put it comes back
// into its application with the new version. The bootloader takes the
// firmware file (0x2AF8) in chunks from a logged-in operator and answers the
// offset question; the application keeps the user-settings record (0x69).
//
//   auto device = SimulatedLegacyDevice::plugIn("/dev/hidraw-legacy0");
//   device->setSettingsRecordStatuses({1, 1, 2});
//   device->setPathAfterRestart("/dev/hidraw-legacy1");
class SimulatedLegacyDevice : public SimulatedCorbleDevice
{
public:
    enum class Mode { APPLICATION, BOOTLOADER };

    static constexpr std::uint16_t kVendorId = 0x2B5D;
    static constexpr std::uint16_t kProductId = 0x10A7;
    // TAVO_METAL_DETECTOR and its bootloader.
    static constexpr ProductType kApplicationType{122};
    static constexpr ProductType kBootloaderType{123};
    static constexpr std::uint16_t kFirmwareFileId = 0x2AF8;

    // Reports by default: version 1.5.0 (2.0.0 after a complete firmware
    // put), hardware version 4, serial 00112233445566778899aabbccddeeff, user
    // verification code 4711; the settings record is supported and its store
    // reports 2 (stored) at once. Restarts vanish after 20 ms and come back
    // 20 ms later.
    explicit SimulatedLegacyDevice(const std::string &path, Mode mode = Mode::APPLICATION);
    ~SimulatedLegacyDevice() override;

    static std::shared_ptr<SimulatedLegacyDevice> plugIn(const std::string &path, Mode mode = Mode::APPLICATION);

    Mode mode() const { return mode_; }
    // Switches the mode at once, as if the device had started that way.
    void setMode(Mode mode) { mode_ = mode; }
    // The product type of the current mode (or the override below).
    ProductType productType() const;
    // Reports this product type in both modes from now on, e.g. a stranger.
    void overrideProductType(std::optional<ProductType> productType) { productTypeOverride_ = productType; }

    void setSoftwareVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t patch);
    std::array<std::uint8_t, 3> softwareVersion() const { return version_; }
    // The version the application reports after a complete firmware put.
    void setVersionAfterUpdate(std::uint8_t major, std::uint8_t minor, std::uint8_t patch);
    void setSerialNumber(const std::array<std::uint8_t, 16> &serial) { serial_ = serial; }
    // The serial number as the generic identifier writes it.
    QString serialNumberText() const;

    // Restarts. Each restart comes back under `path` from now on.
    void setPathAfterRestart(const std::string &path) { pathAfterRestart_ = path; }
    // A reset to the application comes back in the bootloader again.
    void setStaysInBootloader(bool stays) { staysInBootloader_ = stays; }
    void setRestartDelays(int vanishAfterMs, int backAfterMs);
    // Whether reset requests are answered before the restart (they always
    // restart the device).
    void setAnswersResets(bool answers) { answersResets_ = answers; }
    // When each reset request (either kind) arrived, oldest first.
    const std::vector<std::chrono::steady_clock::time_point> &resetRequestTimes() const { return resetTimes_; }
    // True from a reset request until the device is back.
    bool isRestarting() const { return restarting_; }
    int restartCount() const { return restartCount_; }

    // Firmware file put. The offset the bootloader reports for a file until it
    // is put again (e.g. a put broken off before); forgotten on a restart.
    void setFileOffset(std::uint16_t fileId, std::uint32_t offset) { fileOffsets_[fileId] = offset; }
    // The bytes of every complete put of a file, in order.
    std::vector<QByteArray> completedPuts(std::uint16_t fileId) const;
    // File-put SETs that carried data (not the closing empty packet).
    int dataPacketCount() const { return dataPackets_; }

    // Settings record. Whether the application can store its record for the
    // version asked; the statuses of a store: the first answers the SET, each
    // later GET takes the next one, the last one stays.
    void setSettingsRecordSupported(bool supported) { recordSupported_ = supported; }
    void setSettingsRecordStatuses(std::vector<std::uint8_t> statuses) { recordStatuses_ = std::move(statuses); }
    // Versions for which the device reported its record stored.
    const std::vector<std::array<std::uint8_t, 3>> &storedRecords() const { return storedRecords_; }

    // The device's own answer to a file-put request, for a test that wraps
    // the file-put handler to answer some requests its own way.
    DeviceReply filePutReply(const DeviceRequest &request);

protected:
    // Forgets any half-put file and the settings-record store.
    void onRestart() override;
    // The current mode's TEST-ONLY password.
    QByteArray testPassword() const override;

private:
    void registerIdentificationHandlers();
    void registerResetHandlers();
    void registerFilePutHandler();
    void registerSettingsRecordHandler();
    DeviceReply settingsRecordReply(const DeviceRequest &request);
    // Answers the reset, vanishes, and comes back in `target` mode.
    void restartInto(Mode target);

    Mode mode_;
    std::optional<ProductType> productTypeOverride_;
    std::array<std::uint8_t, 3> version_{1, 5, 0};
    std::array<std::uint8_t, 3> versionAfterUpdate_{2, 0, 0};
    std::uint8_t hardwareVersion_ = 4;
    std::uint32_t userVerificationCode_ = 4711;
    std::array<std::uint8_t, 16> serial_{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                         0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

    std::optional<std::string> pathAfterRestart_;
    bool staysInBootloader_ = false;
    int vanishAfterMs_ = 20;
    int backAfterMs_ = 20;
    bool restarting_ = false;
    bool answersResets_ = true;
    std::vector<std::chrono::steady_clock::time_point> resetTimes_;
    int restartCount_ = 0;
    bool firmwareComplete_ = false;

    std::map<std::uint16_t, std::uint32_t> fileOffsets_;
    std::map<std::uint16_t, QByteArray> partialFiles_;
    std::map<std::uint16_t, std::vector<QByteArray>> completedFiles_;
    int dataPackets_ = 0;

    bool recordSupported_ = true;
    std::vector<std::uint8_t> recordStatuses_{2};
    std::size_t nextRecordStatus_ = 0;
    std::uint8_t recordStatus_ = 0;
    std::vector<std::array<std::uint8_t, 3>> storedRecords_;

    // Parent of the restart timers, so none fires after the device died.
    QObject timerContext_;
};

} // namespace quu::test
