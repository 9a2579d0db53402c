/*
 * Implements package storage over a std::ifstream, with sizes and positions as 32-bit values.
 */
#include "qysw/qybv3/std_ifstream_source.h"

namespace qysw::qybv3 {

StdIfstreamSource::StdIfstreamSource(std::ifstream &&stream) : stream_(std::move(stream)) {}

std::int32_t StdIfstreamSource::size()
{
    // The size is found once and cached. Seeking to the end moves the read position, which load
    // resets with seek(0).
    if (size_ < 0) {
        stream_.seekg(0, std::ios::end);
        size_ = formatSize(static_cast<std::int64_t>(stream_.tellg()));
    }
    return size_;
}

void StdIfstreamSource::skip(std::int32_t count)
{
    stream_.seekg(count, std::ios::cur);
}

void StdIfstreamSource::seek(std::int32_t position)
{
    stream_.seekg(position, std::ios::beg);
}

std::int32_t StdIfstreamSource::position()
{
    return static_cast<std::int32_t>(stream_.tellg());
}

std::int32_t StdIfstreamSource::read(std::uint8_t *buffer, std::int32_t count)
{
    stream_.read(reinterpret_cast<char *>(buffer), count);
    // gcount gives the bytes actually read. With failbit exceptions set, a short read throws
    // instead.
    return static_cast<std::int32_t>(stream_.gcount());
}

} // namespace qysw::qybv3
