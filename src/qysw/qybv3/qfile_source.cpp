/*
 * Implements FileSource on a read-only QFile. QFile's 64-bit sizes and positions are narrowed to
 * 32 bits: size goes through formatSize, so an oversize file throws, while position is simply
 * cast. Failed seeks and reads become std::runtime_error.
 */
#include "qysw/qybv3/qfile_source.h"

#include <stdexcept>

namespace qysw::qybv3 {

QFileSource::QFileSource(const QString &path) : file_(path) {}

bool QFileSource::open()
{
    return file_.open(QIODevice::ReadOnly);
}

bool QFileSource::exists() const
{
    return file_.exists();
}

std::int32_t QFileSource::size()
{
    return formatSize(file_.size());
}

void QFileSource::skip(std::int32_t count)
{
    // Relative to the current position, so a negative count moves back.
    if (!file_.seek(file_.pos() + count))
        throw std::runtime_error("Failed to seek forward");
}

void QFileSource::seek(std::int32_t position)
{
    if (!file_.seek(position))
        throw std::runtime_error("Failed to seek to exact position");
}

std::int32_t QFileSource::position()
{
    return static_cast<std::int32_t>(file_.pos());
}

std::int32_t QFileSource::read(std::uint8_t *buffer, std::int32_t count)
{
    const qint64 got = file_.read(reinterpret_cast<char *>(buffer), count);
    if (got < 0)
        throw std::runtime_error("Failed to read");
    return static_cast<std::int32_t>(got);
}

} // namespace qysw::qybv3
