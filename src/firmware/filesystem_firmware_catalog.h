#pragma once

#include "firmware/firmware_catalog.h"

#include <QDir>
#include <QString>

#include <memory>

namespace fwup {

// The firmware catalog on disk: each firmware file is stored in one folder
// under the lower-case MD5 of its content, and the manifest
// "firmware_file_catalog.json" beside the files records what each one is.
// One catalog holds a lock file in its folder for its whole life; a second
// catalog on the same folder (another instance of the program) reads the
// catalog but never writes it.
class FilesystemFirmwareCatalog : public FirmwareCatalog
{
public:
    static constexpr const char *kManifestFileName = "firmware_file_catalog.json";
    // Where an unreadable manifest is kept before the catalog starts empty.
    static constexpr const char *kBadManifestFileName = "firmware_file_catalog.json.bad";
    static constexpr const char *kLockFileName = "firmware_file_catalog.lock";

    // Creates the folder if needed, takes the lock and loads the manifest,
    // dropping entries whose file is gone. Never fails: a folder that cannot
    // be created or locked leaves a read-only catalog, an unreadable manifest
    // an empty one (after a warning).
    explicit FilesystemFirmwareCatalog(const QDir &catalogFolder);
    // Saves the manifest (when writable) and releases the lock.
    ~FilesystemFirmwareCatalog() override;

    FilesystemFirmwareCatalog(const FilesystemFirmwareCatalog &) = delete;
    FilesystemFirmwareCatalog &operator=(const FilesystemFirmwareCatalog &) = delete;

    // Copies the entry's file into the folder (unless a whole copy is there),
    // lets every registered catalog manager record it and saves the manifest.
    // False, after logging why, when the file is missing or unreadable, the
    // copy fails, a manager throws, the catalog is read-only or saving fails.
    bool addOrUpdateFirmware(const IFirmwareCatalogFile &entry) override;

    // The first non-empty answer of the registered catalog managers.
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(
        const ISystemIdentity &identity) const override;

    // Replaces the manifest file atomically with the manifest in memory.
    // False, after logging why, when it cannot be written or the catalog is
    // read-only; the manifest file on disk is then unchanged.
    bool saveManifest();

    // True when another instance holds the catalog, or its folder could not
    // be created, locked, or its unreadable manifest kept aside.
    bool isReadOnly() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace fwup
