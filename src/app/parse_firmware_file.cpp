/*
 * Feeds one file to each registered parser in turn and adds every entry any parser returns to the
 * catalog, so several parsers may contribute.
 */
#include "app/parse_firmware_file.h"

#include "core/global_registry.h"
#include "firmware/firmware_catalog.h"
#include "update/firmware_file_parser.h"

#include <memory>
#include <vector>

namespace fwup {

void parseFirmwareFile(const QString &filePath, FirmwareCatalog &catalog)
{
    const QList<QSharedPointer<FirmwareFileParser>> parsers = globalRegistry<FirmwareFileParser>();
    for (const QSharedPointer<FirmwareFileParser> &parser : parsers) {
        // The entries belong to this vector and are freed at the end of each iteration, after the
        // catalog has been handed them.
        const std::vector<std::unique_ptr<IFirmwareCatalogFile>> entries = parser->parse(filePath);
        for (const std::unique_ptr<IFirmwareCatalogFile> &entry : entries)
            catalog.addOrUpdateFirmware(*entry);
    }
}

} // namespace fwup
