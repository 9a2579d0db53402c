/*
 * Implements two concrete system identities and their two kinds of comparison. isSameSystem
 * matches the physical unit and ignores software versions, while equals requires every compared
 * field to match. A Brund identity wraps one ToskarComponentIdentity and exposes it as the single
 * accessory-application component. A legacy identity holds up to three optional modules and a
 * component map that its clones share.
 */
#include "core/system_identity.h"

namespace fwup {

ToskarComponentIdentity::ToskarComponentIdentity(const Version &softwareVersion, std::uint8_t hardwareRevision,
                                                 const QString &serialNumber, std::optional<bool> componentsValid)
    : softwareVersion_(softwareVersion),
      hardwareRevision_(hardwareRevision),
      serialNumber_(serialNumber),
      componentsValid_(componentsValid)
{
}

bool operator==(const ToskarComponentIdentity &a, const ToskarComponentIdentity &b)
{
    // All four fields take part, so two reports that differ only in validity are unequal.
    return a.softwareVersion_ == b.softwareVersion_ && a.hardwareRevision_ == b.hardwareRevision_
           && a.serialNumber_ == b.serialNumber_ && a.componentsValid_ == b.componentsValid_;
}

BrundSystemIdentity::BrundSystemIdentity(const Version &softwareVersion, std::uint8_t hardwareRevision,
                                         const QString &serialNumber, DetectorType detectorType,
                                         std::optional<bool> componentsValid)
    : component_(softwareVersion, hardwareRevision, serialNumber, componentsValid), detectorType_(detectorType)
{
}

ComponentVersions BrundSystemIdentity::components() const
{
    // There is always exactly one entry under key 10, even when the version is 0.0.0.
    return {{ComponentKey::kAccessoryApplication, component_.softwareVersion()}};
}

bool BrundSystemIdentity::isSameSystem(const ISystemIdentity &other) const
{
    // dynamic_cast also accepts classes derived from BrundSystemIdentity, and a legacy identity
    // with the same serial number never matches.
    const auto *brund = dynamic_cast<const BrundSystemIdentity *>(&other);
    return brund && brund->detectorType_ == detectorType_
           && brund->component_.serialNumber() == component_.serialNumber();
}

std::unique_ptr<ISystemIdentity> BrundSystemIdentity::clone() const
{
    return std::make_unique<BrundSystemIdentity>(*this);
}

bool BrundSystemIdentity::equals(const ISystemIdentity &other) const
{
    const auto *brund = dynamic_cast<const BrundSystemIdentity *>(&other);
    // Unlike isSameSystem, this also compares software version, hardware revision and validity.
    return brund && brund->detectorType_ == detectorType_ && brund->component_ == component_;
}

LegacySystemIdentity::LegacySystemIdentity(const Modules &modules, DetectorType detectorType, bool speculativeType,
                                           const QString &serialNumber, std::uint32_t variant,
                                           std::shared_ptr<const ComponentVersions> components)
    : modules_(modules),
      detectorType_(detectorType),
      speculativeType_(speculativeType),
      serialNumber_(serialNumber),
      variant_(variant),
      components_(std::move(components))
{
}

ComponentVersions LegacySystemIdentity::components() const
{
    // A null shared map reads as an empty one.
    return components_ ? *components_ : ComponentVersions();
}

bool LegacySystemIdentity::isSameSystem(const ISystemIdentity &other) const
{
    const auto *legacy = dynamic_cast<const LegacySystemIdentity *>(&other);
    return legacy && legacy->serialNumber_ == serialNumber_;
}

std::optional<bool> LegacySystemIdentity::upgradeableComponentsValid() const
{
    std::optional<bool> result;
    for (const auto &module : modules_) {
        // Modules {absent, valid true, no report} give true; any module reporting false ends the
        // loop with false.
        if (!module || !module->componentsValid)
            continue;
        if (!*module->componentsValid)
            return false;
        result = true;
    }
    return result;
}

std::unique_ptr<ISystemIdentity> LegacySystemIdentity::clone() const
{
    return std::make_unique<LegacySystemIdentity>(*this);
}

bool LegacySystemIdentity::equals(const ISystemIdentity &other) const
{
    // typeid requires the exact dynamic type, so an object of a derived class never compares
    // equal, unlike the dynamic_cast check in isSameSystem.
    if (typeid(other) != typeid(*this))
        return false;
    const auto &legacy = static_cast<const LegacySystemIdentity &>(other);
    // Components are compared by value, so identities sharing one map and identities with equal
    // separate maps both pass.
    if (legacy.detectorType_ != detectorType_ || legacy.components() != components()
        || legacy.variant_ != variant_ || legacy.serialNumber_ != serialNumber_
        || legacy.speculativeType_ != speculativeType_)
        return false;
    for (int i = 0; i < kModuleCount; ++i) {
        // Each module contributes only its hardware revision: an absent module counts as revision
        // 0 and equals a present module of revision 0.
        const auto revision = [](const std::optional<WquComponentIdentity> &module) {
            return module ? module->hardwareRevision : std::uint8_t(0);
        };
        if (revision(modules_[i]) != revision(legacy.modules_[i]))
            return false;
    }
    return true;
}

} // namespace fwup
