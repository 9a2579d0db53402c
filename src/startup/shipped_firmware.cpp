/*
 * Fills the catalog from two folder scans and then from the numbered embedded resources, passing
 * each file found to parseFirmwareFile. Embedded packages are first written to a temporary file,
 * because parseFirmwareFile takes a path. The factory can replace that temporary file, and a null
 * result from it ends the resource scan.
 */
#include "startup/shipped_firmware.h"

#include "firmware/firmware_catalog.h"

#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>

namespace fwup {

void scanBundledFirmware(const QString &folder, FirmwareCatalog &catalog)
{
    qDebug() << "Looking for 'bundled' firmware in" << folder;
    // Hidden files and the system entries Qt lists as files (FIFOs, sockets and device files on
    // Unix) are included, and subfolders are descended into.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        // Only regular files are parsed, so system entries such as FIFOs or sockets are skipped.
        if (!QFileInfo(path).isFile())
            continue;
        qDebug() << "Attempting to parse" << path << "for firmware";
        parseFirmwareFile(path, catalog);
    }
}

void scanRawDataResources(FirmwareCatalog &catalog, const RawDataResources &resources,
                          const TemporaryFileFactory &makeTemporaryFile)
{
    // The loop stops at the first missing number, so numbering must have no gaps: with only 666
    // and 668 present, just 666 is parsed.
    for (int number = RawDataResources::kFirstNumber; resources.find(number); ++number) {
        const std::optional<QByteArray> package = resources.load(number);
        if (!package) {
            qDebug() << "Failed to load resource" << resources.path(number);
            return;
        }
        std::unique_ptr<QTemporaryFile> file =
            makeTemporaryFile ? makeTemporaryFile() : std::make_unique<QTemporaryFile>();
        if (!file || !file->open()) {
            qDebug() << "Failed to open temp file for writing resource firmware to"
                     << (file ? file->fileTemplate() : QString());
            return;
        }
        // Written through the file's buffer: a short write may only show when flushed.
        if (file->write(*package) < package->size() || !file->flush()) {
            qDebug() << "Failed to write firmware resource to disk";
            return;
        }
        // Closed so that the buffer is flushed and the handle released before parseFirmwareFile
        // opens the file by name.
        file->close();
        qDebug() << "Successfully read and wrote firmware resource to temp file. Attempting parse.";
        parseFirmwareFile(file->fileName(), catalog);
        // The temporary file is removed as it goes.
    }
}

void loadShippedFirmware(FirmwareCatalog &catalog, const QString &applicationFolder,
                         const RawDataResources &resources, const TemporaryFileFactory &makeTemporaryFile)
{
    // This order decides which source is parsed first: the resource folder, then the folder next
    // to the executable, then the numbered resources.
    scanBundledFirmware(QStringLiteral(":/firmware"), catalog);
    scanBundledFirmware(applicationFolder + QStringLiteral("/firmware"), catalog);
    scanRawDataResources(catalog, resources, makeTemporaryFile);
}

} // namespace fwup
