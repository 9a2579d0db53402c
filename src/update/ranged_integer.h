#pragma once

#include <cstdint>
#include <type_traits>

namespace qysw::v2 {

// An integer that always lies within [Min, Max]: any value given to it is
// clamped into the range, so a progress figure can never leave 0..100.
template <typename T, T Min, T Max>
class RangedInteger
{
    static_assert(std::is_integral_v<T> && sizeof(T) < sizeof(std::intmax_t), "a narrow integer type");
    static_assert(Min <= Max, "an empty range");

public:
    static constexpr T kMinimum = Min;
    static constexpr T kMaximum = Max;

    constexpr RangedInteger() = default;
    template <typename U, typename = std::enable_if_t<std::is_integral_v<U>>>
    constexpr RangedInteger(U value) : value_(clamp(value))  // NOLINT: implicit by design
    {
    }

    constexpr T value() const { return value_; }
    constexpr operator T() const { return value_; }

private:
    template <typename U>
    static constexpr T clamp(U value)
    {
        // Every bound fits std::intmax_t; an unsigned value beyond it is above Max.
        if constexpr (!std::is_signed_v<U>) {
            if (value > static_cast<std::uintmax_t>(INTMAX_MAX))
                return Max;
        }
        const auto wide = static_cast<std::intmax_t>(value);
        if (wide < static_cast<std::intmax_t>(Min))
            return Min;
        if (wide > static_cast<std::intmax_t>(Max))
            return Max;
        return static_cast<T>(wide);
    }

    T value_ = Min;
};

} // namespace qysw::v2

namespace fwup {

// The whole-percent value of every progress callback of the updaters.
using ProgressPercent = qysw::v2::RangedInteger<std::uint8_t, 0, 100>;

} // namespace fwup
