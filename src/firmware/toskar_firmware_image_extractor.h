#pragma once

#include "firmware/firmware_image_extractor.h"
#include "qysw/qybv3/block_cipher_source.h"
#include "qysw/qybv3/qyb_block_header.h"

#include <QString>

#include <cstdint>

namespace fwup {

// Takes the app-core and net-core images of a two-core package entry out of
// the package, decrypts them with one model's block keys and writes each,
// without its metadata header, into a private temporary file of a
// ToskarSystemUpdate.
class ToskarFirmwareImageExtractor : public FirmwareImageExtractor
{
public:
    ToskarFirmwareImageExtractor(const qysw::qybv3::BlockId &appBlockId, const qysw::qybv3::BlockId &netBlockId,
                                 const qysw::qybv3::BlockKey &appBlockKey, const qysw::qybv3::BlockKey &netBlockKey);

    // A ToskarSystemUpdate with both image files written, or empty when the
    // entry is not a ToskarFirmwareCatalogFile or either image cannot be
    // taken out, decrypted, verified or written in full; then no image file
    // is left behind. Never throws for bad package content.
    std::unique_ptr<ISystemUpdate> extract(const IFirmwareCatalogFile &entry) const override;

protected:
    // The steps of extract, each false after logging why it failed. Open to
    // subclasses so that an image can be pointed at a path of one's choosing.

    // One core's block id and key.
    struct Component
    {
        qysw::qybv3::BlockId blockId;
        qysw::qybv3::BlockKey key;
    };

    bool extractComponentImages(const QString &packagePath, std::uint32_t appBlockIndex,
                                std::uint32_t netBlockIndex, const QString &appImagePath,
                                const QString &netImagePath) const;
    bool extractCpuAppImage(const Component &component, const QString &packagePath, std::uint32_t blockIndex,
                            const QString &imagePath) const;
    bool extractCpuNetImage(const Component &component, const QString &packagePath, std::uint32_t blockIndex,
                            const QString &imagePath) const;

private:
    Component app_;
    Component net_;
};

} // namespace fwup
