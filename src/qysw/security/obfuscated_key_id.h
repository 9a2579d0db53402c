#pragma once

#include <cstdint>

namespace fwup {

// Selects one of the 32 rows of the key provider's position table; the last
// two rows hold the integrity check and are no keys.
enum class ObfuscatedKeyId : std::uint8_t
{
    KEY_00, KEY_01, KEY_02, KEY_03, KEY_04, KEY_05, KEY_06, KEY_07, KEY_08, KEY_09,
    KEY_10, KEY_11, KEY_12, KEY_13, KEY_14, KEY_15, KEY_16, KEY_17, KEY_18, KEY_19,
    KEY_20, KEY_21, KEY_22, KEY_23, KEY_24, KEY_25, KEY_26, KEY_27, KEY_28, KEY_29,
    INTEGRITY_CHECK,
    INTEGRITY_DIGEST,
};

} // namespace fwup
