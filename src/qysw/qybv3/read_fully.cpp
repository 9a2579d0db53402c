/*
 * Keeps asking a data source for the rest of a buffer until it is full, the source is at its end,
 * or too many reads come back empty.
 */
#include "qysw/qybv3/read_fully.h"

namespace qysw::qybv3 {

std::uint32_t readFully(std::shared_ptr<QybBlock::DataSource> &source, std::uint8_t *buffer, std::uint32_t count,
                        std::uint32_t maxZeroReads)
{
    std::uint32_t total = 0;
    std::uint32_t zeroReads = 0;
    while (total < count) {
        const std::uint32_t got = source->read(buffer + total, count - total);
        if (got > 0) {
            total += got;
            continue;
        }
        // Empty reads are counted over the whole call, even after progress. With maxZeroReads 5 it
        // stops at the fifth; with 0 it stops at the first.
        if (source->atEnd())
            break;
        if (++zeroReads >= maxZeroReads)
            break;
    }
    return total;
}

} // namespace qysw::qybv3
