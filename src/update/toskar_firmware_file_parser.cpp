/*
 * Turns one two-core package into catalog entries in three passes: it records each app-core block
 * once per hardware revision its compatible-hardware mask sets, records each net-core block with
 * its compatibility id, then pairs each app record with the first net record of the same id. Each
 * block kind is read only when an auth-response generator is found for its block id; without one,
 * that kind yields no records and so no entries at all. Failures that are std::exceptions, whether
 * in opening the file or in reading a block, are logged and skipped.
 */
#include "update/toskar_firmware_file_parser.h"

#include "firmware/toskar_firmware_catalog_file.h"
#include "qysw/qybv3/auth_generator_registry.h"
#include "qysw/qybv3/cpu_app_block_reader.h"
#include "qysw/qybv3/cpu_net_block_reader.h"
#include "qysw/qybv3/qyb_file.h"

#include <QDebug>

#include <exception>

namespace fwup {

namespace {

using qysw::qybv3::CompatibilityId;

struct AppImageRecord
{
    std::uint32_t blockIndex = 0;
    CompatibilityId compatibilityId{};
    Version softwareVersion;
    std::uint16_t bluetoothIcdRevision = 0;
    std::int32_t hardwareRevision = 0;
};

struct NetImageRecord
{
    std::uint32_t blockIndex = 0;
    CompatibilityId compatibilityId{};
};

// Bits 0 to 31 of the mask are tested, one revision each, so the shift below stays inside a 32-bit
// value.
constexpr std::int32_t kHardwareRevisions = 32;

// Opens the package at path and hands every block of blockId, with its index,
// to take; nothing when the file cannot be loaded.
template <typename Take>
void forEachBlockOf(const QString &path, const qysw::qybv3::BlockId &blockId, Take take)
{
    qysw::qybv3::QybFile package;
    try {
        package.open(path);
    } catch (const std::exception &error) {
        qDebug() << "Failed to load QYB for parsing:" << error.what();
        return;
    }
    // Every block of the package is checked, so a package holding several blocks of one id yields
    // each of them in block order.
    for (std::uint32_t index = 0; index < package.blockCount(); ++index) {
        const std::shared_ptr<qysw::qybv3::QybBlock> block = package.block(index);
        if (block->header.blockIdBytes() != blockId)
            continue;
        try {
            // A throw from take drops only this block; the loop goes on with the next.
            take(block, package.indexOfBlock(block.get()));
        } catch (const std::exception &error) {
            qDebug() << "Failed to parse WQU metadata:" << error.what();
        }
    }
}

} // namespace

ToskarFirmwareFileParser::ToskarFirmwareFileParser(DetectorType productType, const qysw::qybv3::BlockId &cpuAppBlockId,
                                                   const qysw::qybv3::BlockId &cpuNetBlockId,
                                                   const qysw::qybv3::BlockKey &cpuAppKey,
                                                   const qysw::qybv3::BlockKey &cpuNetKey)
    : productType_(productType), cpuAppBlockId_(cpuAppBlockId), cpuNetBlockId_(cpuNetBlockId), cpuAppKey_(cpuAppKey),
      cpuNetKey_(cpuNetKey)
{
}

std::vector<std::unique_ptr<IFirmwareCatalogFile>> ToskarFirmwareFileParser::parse(const QString &filePath) const
{
    std::vector<AppImageRecord> appImages;
    if (const auto generator = qysw::qybv3::findAuthResponseGenerator(cpuAppBlockId_)) {
        forEachBlockOf(filePath, cpuAppBlockId_, [&](const auto &block, std::uint32_t index) {
            const qysw::qybv3::CpuAppBlockReader reader(block, generator, cpuAppKey_);
            // Example: a mask of 0b101 gives two records with the same block index, one for
            // revision 0 and one for revision 2; a mask of 0 gives none.
            for (std::int32_t revision = 0; revision < kHardwareRevisions; ++revision) {
                if ((reader.compatibleHardwareVersions & (std::uint32_t{1} << revision)) == 0)
                    continue;
                qDebug() << "Adding block" << index << "from" << filePath << "which supports HW version" << revision;
                appImages.push_back(AppImageRecord{index, reader.compatibilityId, reader.softwareVersion,
                                                   reader.bluetoothIcdRevision, revision});
            }
        });
    } else {
        qCritical() << "Misconfiguration to handle Toskar CPUAPP firmware";
    }

    std::vector<NetImageRecord> netImages;
    if (const auto generator = qysw::qybv3::findAuthResponseGenerator(cpuNetBlockId_)) {
        forEachBlockOf(filePath, cpuNetBlockId_, [&](const auto &block, std::uint32_t index) {
            const qysw::qybv3::CpuNetBlockReader reader(block, generator, cpuNetKey_);
            netImages.push_back(NetImageRecord{index, reader.compatibilityId});
        });
    } else {
        qCritical() << "Cannot find auth response generator for CPUNET Block.";
    }

    std::vector<std::unique_ptr<IFirmwareCatalogFile>> entries;
    for (const AppImageRecord &app : appImages) {
        // Each app record takes the first net record whose compatibility id matches and stops
        // there, so it gives at most one entry, and none without a match. Example: app records for
        // revisions 0 and 2 of one block and a single matching net block give two entries sharing
        // both block indices.
        for (const NetImageRecord &net : netImages) {
            if (net.compatibilityId != app.compatibilityId)
                continue;
            entries.push_back(std::make_unique<ToskarFirmwareCatalogFile>(
                app.blockIndex, net.blockIndex, productType_, app.softwareVersion, app.bluetoothIcdRevision,
                app.hardwareRevision, filePath));
            break;
        }
    }
    return entries;
}

} // namespace fwup
