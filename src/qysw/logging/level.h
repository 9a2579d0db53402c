#pragma once

#include <cstddef>
#include <cstdint>

namespace qysw::logging {

// The seven levels an entry can carry; their values index the level switches
// and the bits of the per-module level masks.
enum class Level : std::int32_t
{
    DBUG = 0,
    INFO = 1,
    SUCC = 2,
    WARN = 3,
    EROR = 4,
    FAIL = 5,
    EVENT = 6,
};

// Range of an enumeration, for the argument checks of the library.
template <typename Enum>
struct EnumTraits;

template <>
struct EnumTraits<Level>
{
    static constexpr Level FIRST = Level::DBUG;
    static constexpr Level LAST = Level::EVENT;
};

// Number of levels, and so of bits in the level switches.
constexpr std::size_t kLevelCount = 7;

// True for the seven named levels; a negative value is out of range too.
constexpr bool is_valid_level(Level level)
{
    return static_cast<std::uint32_t>(level) <= static_cast<std::uint32_t>(EnumTraits<Level>::LAST);
}

// The printed name of a level ("DBUG", ..., "EVENT"); "???INVALID???" for any
// other value. Never null.
const char *level_name(Level level);

} // namespace qysw::logging
