#pragma once

#include "qysw/security/fixed_memory_block_key_defragmenter.h"
#include "qysw/security/obfuscated_key_id.h"

#include <QString>

#include <vector>

namespace fwup {

// The program's key provider: its 32 KiB block and position table are key
// material, so they are loaded from the key file that the setting
// "security/vendaloft_key_file" names (never built into the program). The file
// holds the 32768-byte block followed by the 1024 positions as little-endian
// 16-bit numbers (34816 bytes). Without a readable file of that size the
// provider is not valid.
class VendaloftObfuscatedKeyProvider
    : public qysw::security::FixedMemoryBlockKeyDefragmenter<32, ObfuscatedKeyId>
{
public:
    static constexpr std::uint32_t kBlockBytes = 32768;
    static constexpr std::uint32_t kKeyFileBytes = kBlockBytes + kTableEntries * 2;

    // The settings key naming the key file.
    static QString keyFileSettingKey();

    // The one provider of the process, created and validated on the first
    // call from the key file the setting names at that moment.
    static VendaloftObfuscatedKeyProvider &instance();

    // Loads keyFilePath and validates. A missing, unreadable or wrongly sized
    // file leaves the provider not valid, with a warning trace naming the
    // setting (never the key material).
    explicit VendaloftObfuscatedKeyProvider(const QString &keyFilePath);

    VendaloftObfuscatedKeyProvider(const VendaloftObfuscatedKeyProvider &) = delete;
    VendaloftObfuscatedKeyProvider &operator=(const VendaloftObfuscatedKeyProvider &) = delete;

private:
    bool load(const QString &keyFilePath);

    std::vector<std::uint8_t> block_;
    std::vector<std::uint16_t> table_;
};

} // namespace fwup
