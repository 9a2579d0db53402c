/*
 * Converts between Brund detectors' entries in the catalog manifest and ToskarFirmwareCatalogFile
 * objects, keyed by the manifest key of the detector type. addToCatalog builds an entry from a
 * file and works on the array under the type's key. It replaces the first entry describing the
 * same firmware or appends the new one, and drops the non-object elements it has passed.
 * findFirmware reads that array back for an identity, keeping only entries whose hardware revision
 * matches. Both directions share the member-name constants, so renaming one changes the stored
 * format, and integer members of older manifests then read as 0.
 */
#include "firmware/brund_catalog_manager.h"

#include "firmware/toskar_firmware_catalog_file.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>

namespace fwup {

namespace {

const QLatin1String kChecksumMember("firmwareMd5Checksum");
const QLatin1String kAppBlockMember("cpuAppBlockIndex");
const QLatin1String kNetBlockMember("cpuNetBlockIndex");
const QLatin1String kVersionMember("applicationSoftwareVersion");
const QLatin1String kBluetoothMember("bluetoothIcdRevision");
const QLatin1String kHardwareMember("compatibleHardwareRevision");

// Missing and non-integral members read as 0.
qint64 integerMember(const QJsonObject &entry, QLatin1String member)
{
    // So a revision stored as the string "7" reads as 0 and matches no file of revision 7.
    return entry.value(member).toInteger(0);
}

QJsonObject entryFor(const ToskarFirmwareCatalogFile &file, const QString &checksum)
{
    // Numbers are stored as qint64, and the version as text that describesSameFirmware and
    // findFirmware read back with parseVersion.
    QJsonObject entry;
    entry.insert(kChecksumMember, checksum);
    entry.insert(kAppBlockMember, static_cast<qint64>(file.cpuAppBlockIndex()));
    entry.insert(kNetBlockMember, static_cast<qint64>(file.cpuNetBlockIndex()));
    entry.insert(kVersionMember, versionToString(file.version()));
    entry.insert(kBluetoothMember, static_cast<qint64>(file.bluetoothIcdRevision()));
    entry.insert(kHardwareMember, static_cast<qint64>(file.compatibleHardwareRevision()));
    return entry;
}

// The checksum takes no part: another file with the same five values
// stands for the same firmware.
bool describesSameFirmware(const QJsonObject &entry, const ToskarFirmwareCatalogFile &file)
{
    // The stored integers are compared with the file's values as they are; the version is compared
    // only after parsing the stored text.
    return integerMember(entry, kAppBlockMember) == file.cpuAppBlockIndex()
        && integerMember(entry, kNetBlockMember) == file.cpuNetBlockIndex()
        && integerMember(entry, kBluetoothMember) == file.bluetoothIcdRevision()
        && integerMember(entry, kHardwareMember) == file.compatibleHardwareRevision()
        && parseVersion(entry.value(kVersionMember).toString()) == file.version();
}

void logEntry(const char *action, const QString &key, const ToskarFirmwareCatalogFile &file)
{
    qDebug().noquote() << QStringLiteral(
                              "%1 catalogue entry for %2 - CPU App Index: %3, CPU Net Index: %4, Sw: %5, "
                              "Bluetooth ICD: %6, Hw: %7")
                              .arg(QLatin1String(action), key)
                              .arg(file.cpuAppBlockIndex())
                              .arg(file.cpuNetBlockIndex())
                              .arg(versionToString(file.version()))
                              .arg(file.bluetoothIcdRevision())
                              .arg(file.compatibleHardwareRevision());
}

} // namespace

QString catalogKeyForType(DetectorType type)
{
    // The switch is on the numeric value. Unlisted types, such as 10, all fall to the "_" key, so
    // they share one array, and findFirmware hands its entries to any of them.
    switch (static_cast<std::uint32_t>(type)) {
    case 8:
        return QStringLiteral("brundModel1");
    case 9:
        return QStringLiteral("brundModel2");
    case 16:
        return QStringLiteral("vorante1418Brimmet");
    case 19:
        return QStringLiteral("boltenBrimmet");
    case 21:
        return QStringLiteral("k-bolda_proBrimmet");
    default:
        qWarning() << "Handled request for JSON key for a sentinel / placeholder detector type";
        return QStringLiteral("_");
    }
}

void BrundCatalogManager::addToCatalog(QJsonObject &manifest, const IFirmwareCatalogFile &file,
                                       const QString &checksum)
{
    const auto *toskarFile = dynamic_cast<const ToskarFirmwareCatalogFile *>(&file);
    // Other kinds of file leave the manifest as it was, so other registered managers can record
    // them instead.
    if (!toskarFile) {
        qDebug() << "This firmware cannot be added to the catalog by this catalog manager";
        return;
    }

    const QJsonObject entry = entryFor(*toskarFile, checksum);
    const QString key = catalogKeyForType(toskarFile->productType());

    // A missing or non-array value becomes a one-entry array. When parseVersion reads back
    // versionToString's text, the loop below replaces that entry with itself instead of appending
    // a copy.
    if (!manifest.contains(key)) {
        qDebug() << "added entry";
        manifest.insert(key, QJsonArray{entry});
    } else if (!manifest.value(key).isArray()) {
        qDebug() << "Catalog entries for" << key << "is not an array. Repairing.";
        manifest.insert(key, QJsonArray{entry});
    }

    QJsonArray entries = manifest.value(key).toArray();
    // The loop only records bad indexes, so the indexes stay valid while it runs. It stops at the
    // first match, so non-objects after that match are kept.
    std::vector<qsizetype> badElements;
    bool replaced = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!entries.at(i).isObject()) {
            qDebug() << "Found bad entry in catalogue during update. Removing";
            badElements.push_back(i);
            continue;
        }
        if (describesSameFirmware(entries.at(i).toObject(), *toskarFile)) {
            logEntry("Updating", key, *toskarFile);
            // The matched entry keeps its position and takes the new checksum.
            entries.replace(i, entry);
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        logEntry("Appending", key, *toskarFile);
        // Appending at the end moves none of the recorded indexes.
        entries.append(entry);
    }
    // Removal runs from the back: with bad elements at 1 and 4, removing 1 first would shift the
    // element at 4 down to 3.
    for (auto it = badElements.rbegin(); it != badElements.rend(); ++it)
        entries.removeAt(*it);
    // entries is a separate value, so the edited array has to be written back under the key.
    manifest.insert(key, entries);
}

std::vector<std::unique_ptr<const IFirmwareCatalogFile>> BrundCatalogManager::findFirmware(
    const ISystemIdentity &identity, const QDir &catalogFolder, const QJsonObject &manifest) const
{
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> found;
    const auto *brundIdentity = dynamic_cast<const BrundSystemIdentity *>(&identity);
    // An empty result lets FilesystemFirmwareCatalog go on to the next registered manager.
    if (!brundIdentity) {
        qDebug() << "This manager cannot find files for this type of system";
        return found;
    }

    const QJsonValue entries = manifest.value(catalogKeyForType(brundIdentity->detectorType()));
    // A missing key yields an undefined value, which also ends here.
    if (!entries.isArray()) {
        qDebug() << "No firmware for the detector found";
        return found;
    }

    for (const QJsonValue &element : entries.toArray()) {
        if (!element.isObject()) {
            qDebug() << "Found non-object in firmware list";
            continue;
        }
        const QJsonObject entry = element.toObject();
        const qint64 hardwareRevision = integerMember(entry, kHardwareMember);
        // Revisions are one byte on the device; only the low 8 bits count.
        if ((hardwareRevision & 0xFF) != brundIdentity->hardwareRevision()) {
            qDebug() << "Mis-matched compatible hardware version";
            continue;
        }
        // The type comes from the identity, not the entry, and the stored revision is kept
        // unmasked. The path is the entry's checksum text joined to catalogFolder.
        found.push_back(std::make_unique<ToskarFirmwareCatalogFile>(
            static_cast<std::uint32_t>(integerMember(entry, kAppBlockMember)),
            static_cast<std::uint32_t>(integerMember(entry, kNetBlockMember)), brundIdentity->detectorType(),
            parseVersion(entry.value(kVersionMember).toString()),
            static_cast<std::int32_t>(integerMember(entry, kBluetoothMember)),
            static_cast<std::int32_t>(hardwareRevision),
            catalogFolder.filePath(entry.value(kChecksumMember).toString())));
    }
    return found;
}

} // namespace fwup
