/*
 * Names levels through a table indexed by the level value, after a range check keeps the index
 * inside it.
 */
#include "qysw/logging/level.h"

namespace qysw::logging {

const char *level_name(Level level)
{
    static constexpr const char *kNames[kLevelCount] = {"DBUG", "INFO", "SUCC", "WARN", "EROR", "FAIL", "EVENT"};
    return is_valid_level(level) ? kNames[static_cast<std::size_t>(level)] : "???INVALID???";
}

} // namespace qysw::logging
