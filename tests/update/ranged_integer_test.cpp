// The progress integer never leaves its range, whatever it is given.

#include "update/ranged_integer.h"

#include <gtest/gtest.h>

#include <climits>

namespace fwup {
namespace {

// Both asserts are evaluated at compile time, so the default value and the clamping of
// out-of-range arguments must work in constant expressions.
static_assert(ProgressPercent().value() == 0, "starts at its minimum");
static_assert(ProgressPercent(250).value() == 100 && ProgressPercent(-1).value() == 0, "clamped at compile time too");

TEST(RangedIntegerTest, ValuesAreClampedIntoTheRange)
{
    struct Case
    {
        long long given;
        int expected;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {57, 57}, {100, 100}, {101, 100}, {255, 100}, {256, 100},
                          {-1, 0}, {-256, 0}, {LLONG_MIN, 0}, {LLONG_MAX, 100}};
    for (const Case &c : cases)
        EXPECT_EQ(ProgressPercent(c.given).value(), c.expected) << c.given;
    // An unsigned value beyond every signed range still clamps to the top rather than wrapping.
    EXPECT_EQ(ProgressPercent(ULLONG_MAX).value(), 100);
    EXPECT_EQ(ProgressPercent(std::uint8_t{200}).value(), 100);
    EXPECT_EQ(static_cast<int>(ProgressPercent(42u)), 42);
}

TEST(RangedIntegerTest, ABandAwayFromZeroClampsBothWays)
{
    using Band = qysw::v2::RangedInteger<int, -5, 20>;
    // With a negative lower bound the default is that bound, -5, not zero.
    EXPECT_EQ(Band().value(), -5);
    EXPECT_EQ(Band(-6).value(), -5);
    EXPECT_EQ(Band(3u).value(), 3);
    EXPECT_EQ(Band(21).value(), 20);
    EXPECT_EQ(Band(ULLONG_MAX).value(), 20);
}

} // namespace
} // namespace fwup
