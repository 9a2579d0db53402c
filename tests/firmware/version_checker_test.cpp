/*
 * Exercises the firmware version checkers. Each checker is built from a detector type and a
 * highest supported version. Its check answers NOT_APPLICABLE for other types, SUPPORTED up to
 * that version and NEWER_THAN_SUPPORTED above it. The Bt checker runs through a parameterized
 * table and reacts to component key 10, while the Md checkers react to key 8. The detector-level
 * Md checker reads type and components from an ISystemIdentity, so a fake identity supplies them
 * and a log capture records the critical message expected when key 8 is missing. A
 * default-constructed Version makes each checker accept any version of its type.
 */
#include "core/system_identity.h"
#include "firmware/bt_software_firmware_version_checker.h"
#include "firmware/md_software_detector_version_checker.h"
#include "firmware/md_software_firmware_version_checker.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using fwup::ComponentVersions;
using fwup::Version;
using fwup::VersionCheckResult;

// One row of the parameterized table: a case name, the detector type passed to check, the
// component-to-version map and the result the row expects.
struct FirmwareCheckCase
{
    // Used both when printing the parameter and as the generated test name, so it may hold only
    // letters, digits and underscores.
    const char *name;
    fwup::DetectorType type;
    ComponentVersions versions;
    VersionCheckResult expected;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a failing parameter
// as its case name rather than as raw struct bytes.
void PrintTo(const FirmwareCheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class BtSoftwareFirmwareVersionCheckerTest : public ::testing::TestWithParam<FirmwareCheckCase>
{
};

TEST_P(BtSoftwareFirmwareVersionCheckerTest, ChecksTheAccessoryApplication)
{
    // Every row is run against this one checker, type BRUND_MODEL_1 with 3.7.1 as the limit, so
    // rows differ only in what is passed to check.
    const fwup::BtSoftwareFirmwareVersionChecker checker(fwup::BRUND_MODEL_1, Version(3, 7, 1));
    EXPECT_EQ(checker.check(GetParam().type, GetParam().versions), GetParam().expected);
}

// Traced examples: NewerPatch passes key 10 as 3.7.2, which exceeds 3.7.1 in its last field,
// giving NEWER_THAN_SUPPORTED. Older passes 2.9.9, which stays below because the first field
// decides, despite larger later fields. Empty and OnlyOtherComponents lack key 10 and are
// SUPPORTED.
INSTANTIATE_TEST_SUITE_P(
    Cases, BtSoftwareFirmwareVersionCheckerTest,
    ::testing::Values(
        FirmwareCheckCase{"OtherType", fwup::BRUND_MODEL_2, {{10, {9, 9, 9}}}, VersionCheckResult::NOT_APPLICABLE},
        FirmwareCheckCase{"Equal", fwup::BRUND_MODEL_1, {{10, {3, 7, 1}}}, VersionCheckResult::SUPPORTED},
        FirmwareCheckCase{"Older", fwup::BRUND_MODEL_1, {{10, {2, 9, 9}}}, VersionCheckResult::SUPPORTED},
        FirmwareCheckCase{"NewerPatch", fwup::BRUND_MODEL_1, {{10, {3, 7, 2}}},
                          VersionCheckResult::NEWER_THAN_SUPPORTED},
        FirmwareCheckCase{"NewerMinor", fwup::BRUND_MODEL_1, {{10, {3, 8, 0}}},
                          VersionCheckResult::NEWER_THAN_SUPPORTED},
        FirmwareCheckCase{"Empty", fwup::BRUND_MODEL_1, {}, VersionCheckResult::SUPPORTED},
        FirmwareCheckCase{"OnlyOtherComponents", fwup::BRUND_MODEL_1, {{8, {9, 9, 9}}},
                          VersionCheckResult::SUPPORTED}),
    [](const ::testing::TestParamInfo<FirmwareCheckCase> &info) { return std::string(info.param.name); });

TEST(FirmwareVersionCheckerTest, NoVersionAcceptsEverythingOfItsType)
{
    // With Version() as the limit even 255.255.255 is SUPPORTED, but the type check still applies
    // first and yields NOT_APPLICABLE for another type.
    const fwup::BtSoftwareFirmwareVersionChecker bt(fwup::BRUND_MODEL_2, Version());
    EXPECT_EQ(bt.check(fwup::BRUND_MODEL_2, {{10, {255, 255, 255}}}), VersionCheckResult::SUPPORTED);
    EXPECT_EQ(bt.check(fwup::BRUND_MODEL_1, {{10, {255, 255, 255}}}), VersionCheckResult::NOT_APPLICABLE);
    const fwup::MdSoftwareFirmwareVersionChecker md(fwup::POK, Version());
    EXPECT_EQ(md.check(fwup::POK, {{8, {255, 255, 255}}}), VersionCheckResult::SUPPORTED);
}

TEST(FirmwareVersionCheckerTest, MdCheckerLooksAtTheControlPodOnly)
{
    const fwup::MdSoftwareFirmwareVersionChecker checker(fwup::POK, Version(2, 0, 0));
    EXPECT_EQ(checker.check(fwup::POK, {{8, {2, 0, 1}}}), VersionCheckResult::NEWER_THAN_SUPPORTED);
    // With both keys present only key 8 decides: 2.0.0 equals the limit, so 9.0.0 on key 10 does
    // not make the result newer.
    EXPECT_EQ(checker.check(fwup::POK, {{8, {2, 0, 0}}, {10, {9, 0, 0}}}), VersionCheckResult::SUPPORTED);
    // Without key 8 this checker answers SUPPORTED, unlike the detector checker below, which
    // answers NOT_APPLICABLE and logs.
    EXPECT_EQ(checker.check(fwup::POK, {{10, {9, 0, 0}}}), VersionCheckResult::SUPPORTED);
    EXPECT_EQ(checker.check(fwup::VESK, {{8, {9, 0, 0}}}), VersionCheckResult::NOT_APPLICABLE);
}

// A system whose components the test chooses.
class FakeIdentity : public fwup::ISystemIdentity
{
public:
    FakeIdentity(fwup::DetectorType type, ComponentVersions components) : type_(type), components_(components) {}
    ComponentVersions components() const override { return components_; }
    fwup::DetectorType detectorType() const override { return type_; }
    QString serialNumber() const override { return {}; }
    bool isSameSystem(const ISystemIdentity &) const override { return false; }
    std::optional<bool> upgradeableComponentsValid() const override { return std::nullopt; }
    // Only detectorType and components carry test data; the other overrides give fixed empty or
    // false answers, and clone copies the fake through its copy constructor.
    std::unique_ptr<ISystemIdentity> clone() const override { return std::make_unique<FakeIdentity>(*this); }
    bool equals(const ISystemIdentity &) const override { return false; }

private:
    fwup::DetectorType type_;
    ComponentVersions components_;
};

class MdSoftwareDetectorVersionCheckerTest : public ::testing::Test
{
protected:
    // Each TEST_F builds a fresh fixture, so every test starts with an empty capture and sees only
    // its own checker's messages.
    quu::test::LogCapture log;
};

TEST_F(MdSoftwareDetectorVersionCheckerTest, ChecksTheConnectedSystemsControlPod)
{
    const fwup::MdSoftwareDetectorVersionChecker checker(fwup::POK, Version(2, 1, 0));
    EXPECT_EQ(checker.check(FakeIdentity(fwup::VESK, {{8, {9, 0, 0}}})), VersionCheckResult::NOT_APPLICABLE);
    EXPECT_EQ(checker.check(FakeIdentity(fwup::POK, {{8, {2, 1, 0}}})), VersionCheckResult::SUPPORTED);
    EXPECT_EQ(checker.check(FakeIdentity(fwup::POK, {{8, {2, 1, 1}}})), VersionCheckResult::NEWER_THAN_SUPPORTED);
    // Checks where key 8 is present, or the type differs, log nothing.
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(MdSoftwareDetectorVersionCheckerTest, MissingControlPodVersionIsCriticalAndNotApplicable)
{
    const fwup::MdSoftwareDetectorVersionChecker checker(fwup::POK, Version(2, 1, 0));
    // The type matches and a limit is set, but key 8 is missing: the result is NOT_APPLICABLE with
    // exactly one critical message, whose text is compared verbatim.
    EXPECT_EQ(checker.check(FakeIdentity(fwup::POK, {{10, {1, 0, 0}}})), VersionCheckResult::NOT_APPLICABLE);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0].type, QtCriticalMsg);
    EXPECT_EQ(log.messages()[0].text, QStringLiteral("Expected to find a Control Pod version for system  \"JQV 60\""));
}

TEST_F(MdSoftwareDetectorVersionCheckerTest, NoVersionAcceptsEvenAMissingControlPod)
{
    const fwup::MdSoftwareDetectorVersionChecker checker(fwup::POK, Version());
    // With no limit, even an empty component map is SUPPORTED and nothing is logged, so the
    // missing-key message depends on a limit being set.
    EXPECT_EQ(checker.check(FakeIdentity(fwup::POK, {})), VersionCheckResult::SUPPORTED);
    EXPECT_TRUE(log.messages().isEmpty());
}

} // namespace
