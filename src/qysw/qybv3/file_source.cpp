/*
 * Turns a measured 64-bit file size into the signed 32-bit size FileSource reports, rejecting
 * anything larger.
 */
#include "qysw/qybv3/file_source.h"

#include <limits>
#include <stdexcept>

namespace qysw::qybv3 {

std::int32_t FileSource::formatSize(std::int64_t bytes)
{
    if (bytes > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("File too large to be a QYB package");
    return static_cast<std::int32_t>(bytes);
}

} // namespace qysw::qybv3
