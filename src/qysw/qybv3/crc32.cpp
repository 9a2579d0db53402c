#include "qysw/qybv3/crc32.h"

#include <zlib.h>

namespace qysw::qybv3 {

namespace {
constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;
} // namespace

std::uint32_t packageCrc32(const std::uint8_t *data, std::size_t length, std::uint32_t crc)
{
    // zlib inverts its register on entry and on exit; inverting around the
    // call leaves the plain register: preset 0, no final XOR.
    if (length == 0)
        return crc;
    return static_cast<std::uint32_t>(crc32_z(crc ^ kAllOnes, data, length)) ^ kAllOnes;
}

} // namespace qysw::qybv3
