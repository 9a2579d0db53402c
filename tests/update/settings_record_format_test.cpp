// The user-settings-record format table: inclusive bounds, first row wins,
// unlisted versions have format 0.

#include "update/version_range.h"

#include <gtest/gtest.h>

namespace {

using fwup::lookupSettingsRecordFormat;
using fwup::SettingsRecordFormatTable;
using fwup::Version;
using fwup::VersionRange;

// One named lookup. PrintTo and the name generator below print only the name, so each name must be
// unique and a valid test name.
struct LookupCase
{
    const char *name;
    Version version;
    int format;
};

void PrintTo(const LookupCase &c, std::ostream *os)
{
    *os << c.name;
}

// [1.0.0 .. 1.9.255] -> 3, [2.0.0 .. 2.9.255] -> 2, and an overlapping later
// row [1.5.0 .. 2.5.0] -> 7 that only decides where the first two do not.
const SettingsRecordFormatTable kTable{
    {VersionRange{Version(1, 0, 0), Version(1, 9, 255)}, 3},
    {VersionRange{Version(2, 0, 0), Version(2, 9, 255)}, 2},
    {VersionRange{Version(1, 5, 0), Version(2, 5, 0)}, 7},
    {VersionRange{Version(9, 0, 0), Version(9, 0, 0)}, 5},
};

class LookupTest : public ::testing::TestWithParam<LookupCase>
{
};

TEST_P(LookupTest, FormatOfVersion)
{
    EXPECT_EQ(lookupSettingsRecordFormat(kTable, GetParam().version), GetParam().format);
}

// Worked rows: 1.5.0 lies in rows one and three and gets 3, and 2.1.0 lies in rows two and three
// and gets 2, since the earlier row decides. 1.10.0 is above row one's upper bound but inside row
// three, so it gets 7. 9.0.1 is just past the single-version row and gets 0.
INSTANTIATE_TEST_SUITE_P(
    Table, LookupTest,
    ::testing::Values(LookupCase{"LowerBoundIsInside", Version(1, 0, 0), 3},
                      LookupCase{"UpperBoundIsInside", Version(1, 9, 255), 3},
                      LookupCase{"InsideTheFirstRow", Version(1, 5, 0), 3},
                      LookupCase{"OverlapTakesTheFirstRow", Version(2, 1, 0), 2},
                      LookupCase{"SecondRowUpperBound", Version(2, 9, 255), 2},
                      LookupCase{"SingleVersionRow", Version(9, 0, 0), 5},
                      LookupCase{"JustAboveASingleVersionRow", Version(9, 0, 1), 0},
                      LookupCase{"BelowEveryRow", Version(0, 9, 255), 0},
                      LookupCase{"BetweenRows", Version(3, 0, 0), 0},
                      LookupCase{"NoVersion", Version(0, 0, 0), 0},
                      // Compared as unsigned bytes: 1.10.0 lies above 1.9.255.
                      LookupCase{"MinorComparedAsNumber", Version(1, 10, 0), 7}),
    [](const ::testing::TestParamInfo<LookupCase> &info) { return std::string(info.param.name); });

// With no rows the lookup falls through to 0, even for the highest three-byte version.
TEST(LookupTest, AnEmptyTableHasFormatZeroForEveryVersion)
{
    EXPECT_EQ(lookupSettingsRecordFormat({}, Version(1, 2, 3)), 0);
    EXPECT_EQ(lookupSettingsRecordFormat({}, Version(255, 255, 255)), 0);
}

// The lower bound is above the upper bound, so no version lies inside, not even either bound, and
// the row never matches.
TEST(LookupTest, AnInvertedRangeHoldsNothing)
{
    const SettingsRecordFormatTable table{{VersionRange{Version(2, 0, 0), Version(1, 0, 0)}, 4}};
    EXPECT_EQ(lookupSettingsRecordFormat(table, Version(1, 5, 0)), 0);
    EXPECT_EQ(lookupSettingsRecordFormat(table, Version(2, 0, 0)), 0);
}

} // namespace
