/*
 * Checks the two system identity kinds through their shared interface. The cases cover the
 * accessors, isSameSystem, equals, clone, and how a legacy identity combines its modules'
 * validity. isSameSystem is the looser check and equals is the stricter one. Versions, revisions
 * and validity can differ between two identities of the same system, and an identity of one kind
 * never matches the other kind. The helpers build identities from defaults, so each case changes
 * one argument to isolate one field.
 */
#include "core/system_identity.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using fwup::BrundSystemIdentity;
using fwup::LegacySystemIdentity;
using fwup::Version;
using fwup::WquComponentIdentity;

// Defaults: serial SN-1, version 3.7.1, BRUND_MODEL_2, revision 2 and validity true.
BrundSystemIdentity brund(const QString &serial = QStringLiteral("SN-1"), Version version = {3, 7, 1},
                          fwup::DetectorType type = fwup::BRUND_MODEL_2, std::uint8_t revision = 2,
                          std::optional<bool> valid = true)
{
    return BrundSystemIdentity(version, revision, serial, type, valid);
}

// Only validity and hardware revision are set; every other field keeps its default.
WquComponentIdentity module(std::optional<bool> valid, std::uint8_t revision = 0)
{
    WquComponentIdentity m;
    m.componentsValid = valid;
    m.hardwareRevision = revision;
    return m;
}

LegacySystemIdentity legacy(const QString &serial = QStringLiteral("SN-1"),
                            LegacySystemIdentity::Modules modules = {},
                            fwup::DetectorType type = fwup::SERLIN_MODEL_1, std::uint32_t variant = 0,
                            fwup::ComponentVersions components = {{0, {1, 0, 0}}})
{
    // The speculative flag is always false here, and the default component map is {0: 1.0.0}.
    return LegacySystemIdentity(modules, type, false, serial, variant,
                                std::make_shared<const fwup::ComponentVersions>(components));
}

TEST(BrundSystemIdentityTest, ExposesItsFieldsAndTheAccessoryApplicationComponent)
{
    const BrundSystemIdentity identity = brund(QStringLiteral("SN-9"), {3, 7, 1}, fwup::BRUND_MODEL_1, 5, false);
    // The single version appears as a one-entry component map under key 10.
    EXPECT_EQ(identity.components(), (fwup::ComponentVersions{{10, {3, 7, 1}}}));
    EXPECT_EQ(identity.detectorType(), fwup::BRUND_MODEL_1);
    EXPECT_EQ(identity.serialNumber(), QStringLiteral("SN-9"));
    EXPECT_EQ(identity.upgradeableComponentsValid(), std::optional<bool>(false));
    EXPECT_EQ(identity.hardwareRevision(), 5);
    EXPECT_EQ(identity.componentIdentity().serialNumber(), QStringLiteral("SN-9"));
    EXPECT_EQ(identity.componentIdentity().softwareVersion(), Version(3, 7, 1));
    EXPECT_EQ(identity.componentIdentity().hardwareRevision(), 5);
    EXPECT_EQ(identity.componentIdentity().componentsValid(), std::optional<bool>(false));
}

TEST(BrundSystemIdentityTest, SameSystemNeedsTypeAndExactSerialNumberOnly)
{
    const BrundSystemIdentity a = brund();
    // Version 4.0.0, revision 9 and unknown validity still count as the same system.
    EXPECT_TRUE(a.isSameSystem(brund(QStringLiteral("SN-1"), {4, 0, 0}, fwup::BRUND_MODEL_2, 9, std::nullopt)));
    // Serial numbers compare case-sensitively: "sn-1" differs from "SN-1".
    EXPECT_FALSE(a.isSameSystem(brund(QStringLiteral("sn-1"))));
    EXPECT_FALSE(a.isSameSystem(brund(QStringLiteral("SN-1"), {3, 7, 1}, fwup::BRUND_MODEL_1)));
}

TEST(BrundSystemIdentityTest, EqualNeedsEveryField)
{
    const BrundSystemIdentity a = brund();
    EXPECT_TRUE(a.equals(brund()));
    EXPECT_FALSE(a.equals(brund(QStringLiteral("SN-1"), {3, 7, 2})));
    EXPECT_FALSE(a.equals(brund(QStringLiteral("SN-1"), {3, 7, 1}, fwup::BRUND_MODEL_2, 3)));
    EXPECT_FALSE(a.equals(brund(QStringLiteral("SN-2"))));
    EXPECT_FALSE(a.equals(brund(QStringLiteral("SN-1"), {3, 7, 1}, fwup::BRUND_MODEL_1)));
    // Unknown validity differs from true, but two unknowns are equal (see noValidity below).
    EXPECT_FALSE(a.equals(brund(QStringLiteral("SN-1"), {3, 7, 1}, fwup::BRUND_MODEL_2, 2, std::nullopt)));
    EXPECT_FALSE(a.equals(brund(QStringLiteral("SN-1"), {3, 7, 1}, fwup::BRUND_MODEL_2, 2, false)));
    const BrundSystemIdentity noValidity = brund(QStringLiteral("SN-1"), {3, 7, 1}, fwup::BRUND_MODEL_2, 2, std::nullopt);
    EXPECT_TRUE(noValidity.equals(brund(QStringLiteral("SN-1"), {3, 7, 1}, fwup::BRUND_MODEL_2, 2, std::nullopt)));
}

TEST(BrundSystemIdentityTest, SameSystemButNotEqualWhenVersionsDiffer)
{
    const BrundSystemIdentity before = brund(QStringLiteral("SN-1"), {3, 7, 0});
    const BrundSystemIdentity after = brund(QStringLiteral("SN-1"), {3, 7, 1});
    // A version change, as an update produces, keeps the same system but breaks equality.
    EXPECT_TRUE(before.isSameSystem(after));
    EXPECT_FALSE(before.equals(after));
}

TEST(BrundSystemIdentityTest, CloneIsAnEqualIndependentCopy)
{
    const BrundSystemIdentity a = brund();
    const std::unique_ptr<fwup::ISystemIdentity> copy = a.clone();
    // The cast succeeding shows that clone keeps the concrete type.
    ASSERT_NE(dynamic_cast<BrundSystemIdentity *>(copy.get()), nullptr);
    EXPECT_TRUE(copy->equals(a));
    EXPECT_TRUE(a.equals(*copy));
}

TEST(SystemIdentityKindsTest, BrundAndLegacyAreNeverTheSameOrEqualInEitherOrder)
{
    const BrundSystemIdentity b = brund(QStringLiteral("SN-1"));
    // Same serial and same type, yet the two kinds never match in either direction.
    const LegacySystemIdentity l = legacy(QStringLiteral("SN-1"), {}, fwup::BRUND_MODEL_2);
    EXPECT_FALSE(b.isSameSystem(l));
    EXPECT_FALSE(l.isSameSystem(b));
    EXPECT_FALSE(b.equals(l));
    EXPECT_FALSE(l.equals(b));
}

TEST(LegacySystemIdentityTest, SameSystemComparesSerialNumberOnly)
{
    const LegacySystemIdentity a = legacy(QStringLiteral("L-1"), {}, fwup::SERLIN_MODEL_1);
    // Type, variant and components may all differ; only the serial number decides.
    EXPECT_TRUE(a.isSameSystem(legacy(QStringLiteral("L-1"), {}, fwup::SERLIN_MODEL_3, 4, {})));
    EXPECT_FALSE(a.isSameSystem(legacy(QStringLiteral("L-2"))));
}

TEST(LegacySystemIdentityTest, ValidityFromTheModulesInOrder)
{
    // An empty module list gives unknown validity.
    EXPECT_EQ(legacy(QStringLiteral("L"), {}).upgradeableComponentsValid(), std::nullopt);
    // Modules that are absent or of unknown validity add nothing, so the result stays unknown.
    EXPECT_EQ(legacy(QStringLiteral("L"), {module(std::nullopt), std::nullopt, module(std::nullopt)})
                  .upgradeableComponentsValid(),
              std::nullopt);
    // One module known to be valid, with the others absent, gives true.
    EXPECT_EQ(legacy(QStringLiteral("L"), {std::nullopt, module(true), std::nullopt}).upgradeableComponentsValid(),
              std::optional<bool>(true));
    // Any false wins over trues. The cases show this whether the false comes first or, as in the
    // next one, last.
    EXPECT_EQ(legacy(QStringLiteral("L"), {module(false), module(true), module(true)}).upgradeableComponentsValid(),
              std::optional<bool>(false));
    EXPECT_EQ(legacy(QStringLiteral("L"), {module(true), std::nullopt, module(false)}).upgradeableComponentsValid(),
              std::optional<bool>(false));
}

TEST(LegacySystemIdentityTest, EqualComparesTypeComponentsVariantRevisionsAndSerial)
{
    const LegacySystemIdentity::Modules modules = {module(true, 3), std::nullopt, std::nullopt};
    // Modules holds three optional entries, and only the first is present here.
    const LegacySystemIdentity a = legacy(QStringLiteral("L"), modules, fwup::SERLIN_MODEL_1, 7, {{0, {1, 0, 0}}});
    EXPECT_TRUE(a.equals(legacy(QStringLiteral("L"), modules, fwup::SERLIN_MODEL_1, 7, {{0, {1, 0, 0}}})));
    // Validity is no part of equality; the revision byte is.
    EXPECT_TRUE(a.equals(legacy(QStringLiteral("L"), {module(false, 3), std::nullopt, std::nullopt},
                                fwup::SERLIN_MODEL_1, 7, {{0, {1, 0, 0}}})));
    // The same validity with revision 4 instead of 3 makes the identities unequal.
    EXPECT_FALSE(a.equals(legacy(QStringLiteral("L"), {module(true, 4), std::nullopt, std::nullopt},
                                 fwup::SERLIN_MODEL_1, 7, {{0, {1, 0, 0}}})));
    // An absent module counts as revision 0.
    EXPECT_TRUE(legacy(QStringLiteral("L"), {module(true, 0), std::nullopt, std::nullopt})
                    .equals(legacy(QStringLiteral("L"), {})));
    EXPECT_FALSE(a.equals(legacy(QStringLiteral("L"), modules, fwup::SERLIN_MODEL_2, 7, {{0, {1, 0, 0}}})));
    EXPECT_FALSE(a.equals(legacy(QStringLiteral("L"), modules, fwup::SERLIN_MODEL_1, 8, {{0, {1, 0, 0}}})));
    EXPECT_FALSE(a.equals(legacy(QStringLiteral("M"), modules, fwup::SERLIN_MODEL_1, 7, {{0, {1, 0, 0}}})));
    // A changed version, a changed key, or an extra entry in the component map each break
    // equality.
    EXPECT_FALSE(a.equals(legacy(QStringLiteral("L"), modules, fwup::SERLIN_MODEL_1, 7, {{0, {1, 0, 1}}})));
    EXPECT_FALSE(a.equals(legacy(QStringLiteral("L"), modules, fwup::SERLIN_MODEL_1, 7, {{1, {1, 0, 0}}})));
    EXPECT_FALSE(
        a.equals(legacy(QStringLiteral("L"), modules, fwup::SERLIN_MODEL_1, 7, {{0, {1, 0, 0}}, {1, {1, 0, 0}}})));
}

TEST(LegacySystemIdentityTest, CloneSharesTheComponentMap)
{
    // The module at index 1 is invalid, so the combined validity of the clone is false.
    const LegacySystemIdentity a = legacy(QStringLiteral("L"), {module(true, 1), module(false, 2), std::nullopt},
                                          fwup::POK, 3, {{0, {2, 0, 0}}, {1, {1, 1, 1}}});
    const auto copy = a.clone();
    const auto *legacyCopy = dynamic_cast<const LegacySystemIdentity *>(copy.get());
    ASSERT_NE(legacyCopy, nullptr);
    EXPECT_TRUE(copy->equals(a));
    EXPECT_EQ(copy->components(), a.components());
    EXPECT_EQ(copy->upgradeableComponentsValid(), std::optional<bool>(false));
    EXPECT_EQ(legacyCopy->variant(), 3u);
    ASSERT_TRUE(legacyCopy->component(1).has_value());
    // component(1) returns the module at index 1, whose revision is 2.
    EXPECT_EQ(legacyCopy->component(1)->hardwareRevision, 2);
}

TEST(LegacySystemIdentityTest, NoComponentMapReadsAsEmpty)
{
    // A null component map is allowed, and the third argument sets the speculative flag.
    const LegacySystemIdentity a({}, fwup::POK, true, QStringLiteral("L"), 0, nullptr);
    EXPECT_TRUE(a.components().isEmpty());
    EXPECT_TRUE(a.isSpeculative());
}

} // namespace
