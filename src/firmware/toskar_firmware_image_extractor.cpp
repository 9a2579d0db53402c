/*
 * Turns a two-core package entry into a ToskarSystemUpdate by extracting two images. extract first
 * creates the update, and with it two empty temporary files. extractComponentImages then runs the
 * app-core extraction and, only if that succeeds, the net-core one. Both go through extractImage:
 * it opens the package, checks the block index and id, finds the block's auth response generator,
 * builds the core's reader, skips the metadata header and copies the decrypted bytes through
 * copyImage. Each failure, thrown ones included, is logged and returned as false, and the update
 * is then dropped together with its files.
 */
#include "firmware/toskar_firmware_image_extractor.h"

#include "firmware/toskar_firmware_catalog_file.h"
#include "firmware/toskar_system_update.h"
#include "qysw/qybv3/auth_generator_registry.h"
#include "qysw/qybv3/cpu_app_block_reader.h"
#include "qysw/qybv3/cpu_net_block_reader.h"
#include "qysw/qybv3/decrypt_data_source.h"
#include "qysw/qybv3/qyb_file.h"
#include "qysw/qybv3/read_fully.h"
#include "qysw/qybv3/skip_header_data_source.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fwup {

namespace {

using qysw::qybv3::BlockId;
using qysw::qybv3::QybBlock;

// Size of each read, so the copy needs this much memory whatever the size of the image.
constexpr std::uint32_t kCopyChunkBytes = 4096;

// The id up to its first zero byte (at most 8 characters).
QString idText(const BlockId &id)
{
    // Stops at the first zero byte, or takes all bytes when none is zero.
    const auto end = std::find(id.begin(), id.end(), std::uint8_t{0});
    return QString::fromLatin1(reinterpret_cast<const char *>(id.data()), static_cast<int>(end - id.begin()));
}

// Why copying the image failed, or nothing when every byte reached the file.
// Every read, write, the flush and the close are checked: a full disk must
// not leave a truncated image that is then written into the device.
std::optional<QString> copyImage(QybBlock::DataSource &source, QFile &file)
{
    std::vector<std::uint8_t> buffer(kCopyChunkBytes);
    // Counts consecutive empty reads; any read that delivers data sets it back to zero.
    std::uint32_t zeroReads = 0;
    source.open();
    while (!source.atEnd()) {
        const std::uint32_t got = source.read(buffer.data(), kCopyChunkBytes);
        if (got == 0) {
            // A source that delivers nothing and never ends would spin forever.
            if (++zeroReads >= qysw::qybv3::kDefaultMaxZeroReads)
                throw std::runtime_error("Block data ended early.");
            continue;
        }
        zeroReads = 0;
        // A short write is a failure, for example 1000 bytes written out of 4096.
        if (file.write(reinterpret_cast<const char *>(buffer.data()), got) != static_cast<qint64>(got))
            return file.errorString();
    }
    // Reached only when the loop stopped at the end of the source.
    source.reset();
    // Flushed before close, so a buffered write error is reported rather than lost.
    if (!file.flush())
        return file.errorString();
    file.close();
    // The close itself can fail, and only error() shows it afterwards.
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return std::nullopt;
}

// The steps both images share; Reader is the block reader of the image's
// core, headerBytes the length of its metadata header.
template <typename Reader>
bool extractImage(const BlockId &blockId, const qysw::qybv3::BlockKey &key, const QString &packagePath,
                  std::uint32_t blockIndex, const QString &imagePath, std::uint32_t headerBytes)
{
    qysw::qybv3::QybFile package;
    try {
        package.open(packagePath);
    } catch (const std::exception &error) {
        qWarning() << "Failed to load QYB @" << packagePath << "-" << error.what();
        return false;
    }
    // The index is checked before block() is called, so only in-range indexes are passed to it.
    if (blockIndex >= package.blockCount()) {
        qWarning() << "QYB" << packagePath << "does not have block" << blockIndex;
        return false;
    }

    const std::shared_ptr<QybBlock> block = package.block(blockIndex);
    const BlockId found = block->header.blockIdBytes();
    // The block at that index must carry the expected id; a package whose blocks are in a
    // different order is rejected.
    if (found != blockId) {
        qDebug().noquote() << "Retrieved block blockId does not match expected blockId! Expected: " << idText(blockId)
                           << " got: " << idText(found);
        return false;
    }

    // All id bytes, zeros included, for the logs below; idText stops at the first zero.
    const QString id = QString::fromLatin1(reinterpret_cast<const char *>(blockId.data()),
                                           static_cast<int>(blockId.size()));
    try {
        // Checks that the package maps the block back to the requested index; a throw here also
        // ends as false.
        if (package.indexOfBlock(block.get()) != blockIndex) {
            qDebug() << "The index of the returned block does not match the index of the requested block.";
            return false;
        }
    } catch (const std::exception &error) {
        qWarning() << "Failed to get index for block" << id << "-" << error.what();
        return false;
    }

    // The generator is looked up by the block id; with none registered the block cannot be read.
    const std::shared_ptr<qysw::qybv3::AuthResponseGenerator> generator =
        qysw::qybv3::findAuthResponseGenerator(blockId);
    if (!generator) {
        qCritical() << "Misconfiguration: No AuthResponseGenerator for blocks of type" << id;
        return false;
    }

    // Declared outside the try so that both outlive the reader.
    std::shared_ptr<qysw::qybv3::DecryptDataSource> decrypting;
    std::shared_ptr<QybBlock::DataSource> image;
    try {
        const Reader reader(block, generator, key);
        // Kept as its own pointer so the digest verdict can be read after the copy; the image
        // source below wraps the same reader source.
        decrypting = std::dynamic_pointer_cast<qysw::qybv3::DecryptDataSource>(reader.source);
        if (!decrypting)
            throw std::logic_error("Block reader without a decrypting source.");
        // Drops headerBytes of metadata, so the file holds only the image.
        image = std::make_shared<qysw::qybv3::SkipHeaderDataSource>(headerBytes, reader.source);
    } catch (const std::exception &error) {
        qWarning() << "Failed to read block:" << error.what();
        return false;
    }

    QFile file(imagePath);
    // WriteOnly truncates the file, so no earlier content survives.
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "Could not open" << imagePath << "-" << file.errorString();
        return false;
    }
    try {
        // A read error thrown during the copy (data ending early, a decryption failure) lands in
        // the catch below, as does a failed digest check.
        if (const std::optional<QString> failure = copyImage(*image, file)) {
            qWarning() << "Could not write" << imagePath << "-" << *failure;
            return false;
        }
        // The digests of the crypto header are known only after a full pass;
        // an image that fails them (wrong key, altered payload) must never
        // reach a device.
        if (!decrypting->payloadVerified())
            throw std::runtime_error("Block payload failed its digest check.");
    } catch (const std::exception &error) {
        qWarning() << "Failed to read block:" << error.what();
        return false;
    }
    return true;
}

} // namespace

// Each core keeps its own block id and key; app_ and net_ never change after construction.
ToskarFirmwareImageExtractor::ToskarFirmwareImageExtractor(const qysw::qybv3::BlockId &appBlockId,
                                                           const qysw::qybv3::BlockId &netBlockId,
                                                           const qysw::qybv3::BlockKey &appBlockKey,
                                                           const qysw::qybv3::BlockKey &netBlockKey)
    : app_{appBlockId, appBlockKey}, net_{netBlockId, netBlockKey}
{
}

std::unique_ptr<ISystemUpdate> ToskarFirmwareImageExtractor::extract(const IFirmwareCatalogFile &entry) const
{
    // Only a Toskar entry carries the two block indexes; any other entry yields an empty result.
    const auto *toskarEntry = dynamic_cast<const ToskarFirmwareCatalogFile *>(&entry);
    if (toskarEntry == nullptr) {
        qWarning() << "This firmware cannot be extracted by this extractor.";
        return {};
    }

    // Created first, because its temporary files give the paths to write into.
    auto update = std::make_unique<ToskarSystemUpdate>(toskarEntry->productType(), toskarEntry->version());
    // A temporary file that could not be created has an empty name, and the open in extractImage
    // then fails.
    const QString appImagePath = update->componentUpdate().cpuAppFile().fileName();
    const QString netImagePath = update->componentUpdate().cpuNetFile().fileName();
    const QString packagePath = toskarEntry->filePath();
    if (extractComponentImages(packagePath, toskarEntry->cpuAppBlockIndex(), toskarEntry->cpuNetBlockIndex(),
                               appImagePath, netImagePath))
        return update;

    qWarning() << "Could not extract toskar component firmware for file " << packagePath;
    // Destroying the update removes both image files, written or not.
    return {};
}

bool ToskarFirmwareImageExtractor::extractComponentImages(const QString &packagePath, std::uint32_t appBlockIndex,
                                                          std::uint32_t netBlockIndex, const QString &appImagePath,
                                                          const QString &netImagePath) const
{
    // The net core is not attempted once the app core has failed; both must succeed.
    if (!extractCpuAppImage(app_, packagePath, appBlockIndex, appImagePath)) {
        qDebug() << "Failed to extract Toskar CPUAPP firmware from" << packagePath;
        return false;
    }
    if (!extractCpuNetImage(net_, packagePath, netBlockIndex, netImagePath)) {
        qDebug() << "Failed to extract Toskar CPUNET firmware from" << packagePath;
        return false;
    }
    return true;
}

bool ToskarFirmwareImageExtractor::extractCpuAppImage(const Component &component, const QString &packagePath,
                                                      std::uint32_t blockIndex, const QString &imagePath) const
{
    // The two cores differ only in reader type and header length.
    return extractImage<qysw::qybv3::CpuAppBlockReader>(component.blockId, component.key, packagePath, blockIndex,
                                                        imagePath, qysw::qybv3::CpuAppMetadataHeader::kBytes);
}

bool ToskarFirmwareImageExtractor::extractCpuNetImage(const Component &component, const QString &packagePath,
                                                      std::uint32_t blockIndex, const QString &imagePath) const
{
    return extractImage<qysw::qybv3::CpuNetBlockReader>(component.blockId, component.key, packagePath, blockIndex,
                                                        imagePath, qysw::qybv3::CpuNetMetadataHeader::kBytes);
}

} // namespace fwup
