#pragma once

#include "core/product_type.h"
#include "core/system_identity.h"
#include "core/version.h"
#include "firmware/system_update.h"
#include "qysw/protocol/file_id.h"
#include "update/component_relocator.h"
#include "update/legacy_update_timings.h"
#include "update/user_settings_record_storer.h"
#include "update/version_range.h"
#include "update/wqu_bootloader_file_putter.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace fwup {

// The firmware file of a legacy device (11000).
inline constexpr qysw::quenlar::FileId FILE_ID_FIRMWARE = 0x2AF8;

// Logged when an update names no component, or both, of a legacy system.
inline constexpr const char *kLegacyComponentChoiceWarning =
    "Either both Software versions are invalid or present which is not acceptable";

// The component of a legacy system an update is for: 0 when only the version
// under component key 0 is valid, 1 when only the one under key 1 is; no
// value when both or neither are. A missing key and 0.0.0 count as invalid.
std::optional<int> chooseLegacyComponent(const ComponentVersions &versions);

// Installs the firmware of a legacy (Wqu) single-image system: has the
// user-settings record stored when the new firmware needs it, then puts the
// firmware file through the bootloader, restarts the device into its
// application and reports where it came back. Runs on the GUI thread on the
// storer's and the bootloader file putter's timers; holds no state of its own
// between the stages.
class CorbleWquDetectorUpdater
{
public:
    // The product types the device reports while its bootloader and its
    // application run; `filePutTimeoutMs`: the first wait of each chunk.
    CorbleWquDetectorUpdater(qysw::corble::ProductTypeId bootloaderProductType,
                             qysw::corble::ProductTypeId applicationProductType,
                             SettingsRecordFormatTable settingsRecordFormats, std::int64_t filePutTimeoutMs,
                             const LegacyUpdateTimings &timings = {});
    ~CorbleWquDetectorUpdater();

    CorbleWquDetectorUpdater(const CorbleWquDetectorUpdater &) = delete;
    CorbleWquDetectorUpdater &operator=(const CorbleWquDetectorUpdater &) = delete;

    // Installs `update` (a LegacySystemUpdate) on the component of the system
    // at `location`. Throws std::invalid_argument ("Handler functors can not
    // be null") when a handler is empty. False: refused (not a legacy update,
    // its firmware file missing, no single valid target version); no handler
    // is called. True: exactly one of onDone (with the device's location after
    // the update) and onFailure follows, possibly from inside this call;
    // onProgress gets the percentage of the file put.
    bool startUpdate(const WquComponentIdentity &component, const QString &location, const ISystemUpdate &update,
                     const std::function<void(unsigned char)> &onProgress,
                     const std::function<void(const QString &)> &onDone, const std::function<void()> &onFailure);

private:
    struct Job;

    // The second stage: the firmware put, with the device at `location`.
    void startBootloaderFilePut(const std::shared_ptr<const Job> &job, const QString &location);

    SettingsRecordFormatTable settingsRecordFormats_;
    std::shared_ptr<DirectConnectionComponentRelocator> relocator_;
    WquBootloaderFilePutter bootloaderFilePutter_;
    UserSettingsRecordStorer settingsRecordStorer_;
};

} // namespace fwup
