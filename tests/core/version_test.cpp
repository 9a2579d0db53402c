/*
 * Checks the three-byte Version. parseVersion reads 'major.minor.patch' with an optional suffix
 * and returns the default, empty Version on anything else, and versionToString prints it back.
 * Versions order by major, then minor, then patch. compareComponentVersions compares two maps of
 * component keys to versions and returns -1, 0 or 1.
 */
#include "core/version.h"

#include "support/log_capture.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <string>

namespace {

using fwup::ComponentVersions;
using fwup::Version;

// A default Version in expected marks text that must be rejected.
struct ParseCase
{
    const char *text;
    Version expected;
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class ParseVersionTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseVersionTest, ReadsOnlyThreeDecimalNumbersSeparatedByDots)
{
    const ParseCase &c = GetParam();
    // fromUtf8 turns the escaped bytes of the last case into a non-ASCII character, which must be
    // rejected.
    EXPECT_EQ(fwup::parseVersion(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// One '-' suffix of any text, even empty, may follow the third number, but a second '-' fails.
// Spaces, two or four parts, letters, empty parts and signs fail, while leading zeros are fine.
// 256 is out of range, yet 4294967296 (2^32) reads as 0 and passes, so the range check sees the
// number cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseVersionTest,
    ::testing::Values(ParseCase{"1.2.3", {1, 2, 3}}, ParseCase{"1.2.3-rc1", {1, 2, 3}},
                      ParseCase{"1.2.3-", {1, 2, 3}}, ParseCase{"1.2.3-rc-1", {}}, ParseCase{"1.2", {}},
                      ParseCase{"1.2.3.4", {}}, ParseCase{"1x2x3", {}}, ParseCase{" 1.2.3", {}},
                      ParseCase{"1.2.3 ", {}}, ParseCase{"", {}}, ParseCase{"1.2.256", {}},
                      ParseCase{"255.255.255", {255, 255, 255}}, ParseCase{"01.002.3", {1, 2, 3}},
                      ParseCase{"4294967296.1.2", {0, 1, 2}}, ParseCase{"a.b.c", {}}, ParseCase{"1..2", {}},
                      ParseCase{"-1.2.3", {}}, ParseCase{"\xd9\xa1.2.3", {}}));

TEST(ParseVersionLogTest, NumberAbove255IsLoggedAsOutOfRange)
{
    // The capture exists before parsing, so the debug message from the range check is seen; the
    // test relies only on it being the last one.
    const quu::test::LogCapture log;
    const Version parsed = fwup::parseVersion(QStringLiteral("1.2.256"));
    const QList<quu::test::CapturedMessage> messages = log.messages();

    EXPECT_EQ(parsed, Version());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().text, QStringLiteral("Version out of range"));
    EXPECT_EQ(messages.last().type, QtDebugMsg);
}

TEST(VersionToStringTest, WritesDecimalNumbersWithoutLeadingZeros)
{
    // The default Version prints as 0.0.0, which parses back to it.
    EXPECT_EQ(fwup::versionToString({}), QStringLiteral("0.0.0"));
    EXPECT_EQ(fwup::versionToString({3, 7, 1}), QStringLiteral("3.7.1"));
    EXPECT_EQ(fwup::versionToString({10, 0, 255}), QStringLiteral("10.0.255"));
}

TEST(VersionToStringTest, ParsingThePrintedTextGivesTheVersionBack)
{
    // Every major from 0 to 255, minors at each digit-count boundary and patch 255 minus major
    // give 1792 versions, each of which must survive printing and parsing.
    for (int a = 0; a <= 255; ++a) {
        for (const int b : {0, 1, 9, 10, 99, 100, 255}) {
            const Version version(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                  static_cast<std::uint8_t>(255 - a));
            ASSERT_EQ(fwup::parseVersion(fwup::versionToString(version)), version)
                << fwup::versionToString(version).toStdString();
        }
    }
}

TEST(VersionOrderTest, OrdersByMajorThenMinorThenPatch)
{
    EXPECT_LT(Version(1, 9, 9), Version(2, 0, 0));
    EXPECT_LT(Version(1, 2, 9), Version(1, 3, 0));
    EXPECT_LT(Version(1, 2, 3), Version(1, 2, 4));
    EXPECT_LT(Version(127, 0, 0), Version(128, 0, 0)); // unsigned bytes
    EXPECT_FALSE(Version(1, 2, 3) < Version(1, 2, 3));
    // 0.0.0 counts as none, while 0.0.1 does not.
    EXPECT_TRUE(Version().isNone());
    EXPECT_FALSE(Version(0, 0, 1).isNone());
}

// a and b are maps from component key to Version; expected is the sign of comparing a with b.
struct CompareCase
{
    const char *name;
    ComponentVersions a;
    ComponentVersions b;
    int expected;
};

void PrintTo(const CompareCase &c, std::ostream *os)
{
    *os << c.name;
}

class CompareComponentVersionsTest : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(CompareComponentVersionsTest, FirstDecidingKeyWins)
{
    const CompareCase &c = GetParam();
    EXPECT_EQ(fwup::compareComponentVersions(c.a, c.b), c.expected);
    // Swapping the sides must flip the sign, so each case checks both directions.
    EXPECT_EQ(fwup::compareComponentVersions(c.b, c.a), -c.expected);
}

// Keys 0 to 13 are visited in ascending order, and the first key where the sides differ decides. A
// key present on one side only wins, even with 0.0.0 or against a greater later version; otherwise
// the greater Version wins. Keys below 0 or above 13 are ignored, so a map holding only those ties
// with an empty one.
INSTANTIATE_TEST_SUITE_P(
    Maps, CompareComponentVersionsTest,
    ::testing::Values(CompareCase{"BothEmpty", {}, {}, 0},
                      CompareCase{"Equal", {{10, {3, 7, 1}}}, {{10, {3, 7, 1}}}, 0},
                      CompareCase{"NewerPatch", {{10, {3, 7, 2}}}, {{10, {3, 7, 1}}}, 1},
                      CompareCase{"NewerMinorOlderPatch", {{10, {3, 8, 0}}}, {{10, {3, 7, 9}}}, 1},
                      CompareCase{"NewerMajorUnsigned", {{10, {200, 0, 0}}}, {{10, {100, 255, 255}}}, 1},
                      CompareCase{"LowerKeyDecidesFirst", {{8, {1, 0, 0}}, {10, {1, 0, 0}}}, {{10, {5, 0, 0}}}, 1},
                      CompareCase{"KeyOnOneSideBeatsLaterGreaterKey", {{1, {1, 0, 0}}}, {{2, {9, 9, 9}}}, 1},
                      CompareCase{"MissingIsNotZero", {{3, {0, 0, 0}}}, {}, 1},
                      CompareCase{"KeysAbove13DoNotCount", {{14, {9, 9, 9}}}, {}, 0},
                      CompareCase{"NegativeKeysDoNotCount", {{-1, {9, 9, 9}}, {5, {1, 0, 0}}}, {{5, {1, 0, 0}}}, 0},
                      CompareCase{"Key13Counts", {{13, {0, 0, 1}}}, {{13, {0, 0, 0}}}, 1},
                      CompareCase{"EqualKeysThenDifference", {{0, {1, 0, 0}}, {4, {2, 0, 0}}},
                                  {{0, {1, 0, 0}}, {4, {2, 0, 1}}}, -1}),
    [](const ::testing::TestParamInfo<CompareCase> &info) { return std::string(info.param.name); });

} // namespace
