#pragma once

#include "core/system_identity.h"
#include "firmware/firmware_catalog_file.h"

#include <QDir>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <vector>

namespace fwup {

// A product family's reader and writer of its entries in the catalog manifest.
class ICatalogManager
{
public:
    virtual ~ICatalogManager();

    // Adds or updates the entry for file (stored under checksum, 32 lower-case
    // hex digits) in manifest. A manager that cannot describe the file leaves
    // the manifest unchanged; one that fails throws a std::exception.
    virtual void addToCatalog(QJsonObject &manifest, const IFirmwareCatalogFile &file, const QString &checksum) = 0;

    // The manifest's entries for that system as catalog files whose paths lie in
    // catalogFolder, owned by the caller; empty when the manager has nothing for
    // the system or does not know its kind.
    virtual std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(
        const ISystemIdentity &identity, const QDir &catalogFolder, const QJsonObject &manifest) const = 0;
};

} // namespace fwup
