#pragma once

#include "firmware/catalog_manager.h"

namespace fwup {

// The catalog key under which the manifest keeps the firmware of one system
// type; "_" (after a warning) for a type without a key of its own.
QString catalogKeyForType(DetectorType type);

// Reads and writes the Brund accessory family's entries of the catalog
// manifest: one entry per two-core firmware, matched to a system by its type
// and hardware revision.
class BrundCatalogManager : public ICatalogManager
{
public:
    // Records a two-core catalog file under its type's key: replaces the entry
    // with the same block indexes, version, Bluetooth ICD and hardware
    // revisions (whatever its checksum), else appends one. Other kinds of file
    // leave the manifest unchanged. Never throws.
    void addToCatalog(QJsonObject &manifest, const IFirmwareCatalogFile &file, const QString &checksum) override;

    // The entries under the identity's key whose hardware revision matches the
    // identity's in its low 8 bits, in manifest order; empty for any identity
    // that is not a Brund accessory's.
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(
        const ISystemIdentity &identity, const QDir &catalogFolder, const QJsonObject &manifest) const override;
};

} // namespace fwup
