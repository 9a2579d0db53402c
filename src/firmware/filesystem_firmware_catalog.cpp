#include "firmware/filesystem_firmware_catalog.h"

#include "core/global_registry.h"
#include "firmware/catalog_manager.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLockFile>
#include <QSaveFile>

#include <exception>
#include <optional>

namespace fwup {

namespace {

constexpr qint64 kCopyChunkBytes = 64 * 1024;
constexpr int kChecksumDigits = 32;

// Stored file names are MD5 digests; any other text must never be joined to
// the folder, or an entry could name the folder itself or a path outside it.
bool isChecksumText(const QString &text)
{
    if (text.size() != kChecksumDigits)
        return false;
    for (const QChar c : text) {
        const bool hexDigit = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hexDigit)
            return false;
    }
    return true;
}

// The manifest as an object; nothing when it is not a regular file (a folder
// or a device, whose reading could never end), cannot be read, or does not
// hold a JSON object.
std::optional<QJsonObject> readManifest(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The catalog writes regular files only: a symbolic link at a name it writes
// is removed rather than written through, which could replace whatever the
// link points at.
bool removeSymbolicLink(const QString &path)
{
    return !QFileInfo(path).isSymLink() || QFile::remove(path);
}

// Whether a stored file of that name holds as many bytes as the source; a
// copy cut short is then copied again.
bool hasWholeCopy(const QString &destination, qint64 sourceSize)
{
    const QFileInfo stored(destination);
    return !stored.isSymLink() && stored.isFile() && stored.size() == sourceSize;
}

// Copies source into destination through a temporary file in the same folder
// that replaces the destination only once all of it is written and its digest
// is still checksum (the source may change under us).
bool copyAtomically(QFile &source, const QString &destination, const QString &checksum)
{
    if (!removeSymbolicLink(destination) || !source.seek(0))
        return false;
    QSaveFile copy(destination);
    copy.setDirectWriteFallback(false);
    if (!copy.open(QIODevice::WriteOnly))
        return false;
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (;;) {
        const QByteArray chunk = source.read(kCopyChunkBytes);
        if (source.error() != QFileDevice::NoError)
            return false;
        if (chunk.isEmpty())
            break;
        md5.addData(chunk);
        if (copy.write(chunk) != chunk.size())
            return false;
    }
    if (QString::fromLatin1(md5.result().toHex()) != checksum)
        return false;
    // commit() does not notice a failure of the final flush and would put a
    // truncated file in place, so the flush is checked first.
    return copy.flush() && copy.commit();
}

} // namespace

struct FilesystemFirmwareCatalog::Private
{
    QDir folder;
    QString manifestPath;
    QJsonObject manifest;
    std::optional<QLockFile> lock;
    bool readOnly = false;

    bool takeLock();
    void loadManifest();
    void keepBadManifest();
    void pruneEntriesWithoutFile();
};

bool FilesystemFirmwareCatalog::Private::takeLock()
{
    lock.emplace(folder.filePath(QLatin1String(kLockFileName)));
    // Only a lock whose process has gone is stale; a run may hold it for days.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return true;
    if (lock->error() == QLockFile::LockFailedError) {
        qWarning() << "Firmware catalog at" << folder.absolutePath()
                   << "is in use by another instance of the program; it is read-only in this one";
    } else {
        qWarning() << "Failed to lock firmware catalog at" << folder.absolutePath() << "- it is read-only";
    }
    return false;
}

void FilesystemFirmwareCatalog::Private::loadManifest()
{
    const QFileInfo manifestFile(manifestPath);
    if (!manifestFile.exists() && !manifestFile.isSymLink())
        return;
    if (std::optional<QJsonObject> loaded = readManifest(manifestPath))
        manifest = *loaded;
    else
        keepBadManifest();
}

// Starting empty would overwrite the unreadable manifest at the next save and
// lose every entry for good, so it is kept aside first; when that is not
// possible the catalog does not write at all.
void FilesystemFirmwareCatalog::Private::keepBadManifest()
{
    const QString badPath = folder.filePath(QLatin1String(kBadManifestFileName));
    if (readOnly) {
        qWarning() << "Cannot read the firmware catalog manifest" << manifestPath
                   << "- starting with an empty catalog";
        return;
    }
    const QFileInfo oldBad(badPath);
    if (oldBad.isSymLink() || oldBad.isFile())
        QFile::remove(badPath);
    if (QDir().rename(manifestPath, badPath)) {
        qWarning() << "Cannot read the firmware catalog manifest" << manifestPath << "- kept it as" << badPath
                   << "and starting with an empty catalog";
        return;
    }
    qWarning() << "Cannot read the firmware catalog manifest" << manifestPath << "nor keep it as" << badPath
               << "- the catalog is read-only";
    readOnly = true;
}

void FilesystemFirmwareCatalog::Private::pruneEntriesWithoutFile()
{
    for (const QString &key : manifest.keys()) {
        QJsonArray entries = manifest.value(key).toArray();
        for (qsizetype i = 0; i < entries.size();) {
            const QJsonObject entry = entries.at(i).toObject();
            const QString checksum = entry.value(QLatin1String("firmwareMd5Checksum")).toString();
            if (isChecksumText(checksum) && QFileInfo::exists(folder.filePath(checksum))) {
                ++i;
                continue;
            }
            qDebug() << "No file for" << entry;
            entries.removeAt(i);
        }
        manifest.insert(key, entries);
    }
}

FilesystemFirmwareCatalog::FilesystemFirmwareCatalog(const QDir &catalogFolder) : d(std::make_unique<Private>())
{
    d->folder = catalogFolder;
    d->manifestPath = d->folder.filePath(QLatin1String(kManifestFileName));

    if (!d->folder.mkpath(QStringLiteral("."))) {
        qWarning() << "Failed to create firmware catalog at" << d->folder.absolutePath();
        d->readOnly = true;
        return;
    }
    d->readOnly = !d->takeLock();
    d->loadManifest();
    d->pruneEntriesWithoutFile();
}

FilesystemFirmwareCatalog::~FilesystemFirmwareCatalog()
{
    if (!d->readOnly)
        saveManifest();
}

bool FilesystemFirmwareCatalog::isReadOnly() const
{
    return d->readOnly;
}

bool FilesystemFirmwareCatalog::addOrUpdateFirmware(const IFirmwareCatalogFile &entry)
{
    const QString path = entry.filePath();
    qDebug() << "addOrUpdateFirmware" << path;
    if (!QFileInfo::exists(path)) {
        qDebug() << "Cannot add non-existent file" << path << "to catalog";
        return false;
    }
    if (d->readOnly) {
        qWarning() << "The firmware catalog is read-only; not adding" << path;
        return false;
    }

    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        qDebug() << "Failed to open" << path << "-" << source.errorString();
        return false;
    }
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&source)) {
        qWarning() << "Failed to hash" << path;
        return false;
    }
    const QString checksum = QString::fromLatin1(md5.result().toHex());

    const QString destination = d->folder.filePath(checksum);
    if (!hasWholeCopy(destination, source.size()) && !copyAtomically(source, destination, checksum)) {
        qDebug() << "Failed to copy" << path << "to" << destination;
        return false;
    }

    // Managers work on a copy, so one that throws leaves no half-made change
    // behind for a later save.
    QJsonObject updated = d->manifest;
    const auto managers = globalRegistry<ICatalogManager>();
    try {
        for (const auto &manager : managers)
            manager->addToCatalog(updated, entry, checksum);
    } catch (const std::exception &error) {
        qInfo() << "Failed to update firmware entry: " << QString::fromLocal8Bit(error.what());
        return false;
    }
    d->manifest = updated;
    return saveManifest();
}

std::vector<std::unique_ptr<const IFirmwareCatalogFile>> FilesystemFirmwareCatalog::findFirmware(
    const ISystemIdentity &identity) const
{
    const auto managers = globalRegistry<ICatalogManager>();
    for (const auto &manager : managers) {
        auto found = manager->findFirmware(identity, d->folder, d->manifest);
        if (!found.empty())
            return found;
    }
    return {};
}

bool FilesystemFirmwareCatalog::saveManifest()
{
    if (d->readOnly) {
        qWarning() << "The firmware catalog is read-only; not saving its manifest";
        return false;
    }
    QSaveFile file(d->manifestPath);
    file.setDirectWriteFallback(false);
    if (!removeSymbolicLink(d->manifestPath) || !file.open(QIODevice::WriteOnly)) {
        qDebug() << "Failed to open manifest for saving:" << file.errorString();
        return false;
    }
    const QByteArray json = QJsonDocument(d->manifest).toJson(QJsonDocument::Indented);
    // commit() does not notice a failure of the final flush (a full disk) and
    // would put a truncated manifest in place, so the flush is checked first.
    if (file.write(json) != json.size() || !file.flush() || !file.commit()) {
        qWarning() << "Failed to write manifest";
        return false;
    }
    return true;
}

} // namespace fwup
