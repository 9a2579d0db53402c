#pragma once

#include "core/detector_type.h"
#include "core/version.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <typeinfo>

namespace fwup {

// An identified system: what it runs, what it is and which physical unit it is.
class ISystemIdentity
{
public:
    virtual ~ISystemIdentity() = default;

    virtual ComponentVersions components() const = 0;
    virtual DetectorType detectorType() const = 0;
    virtual QString serialNumber() const = 0;
    // Whether both describe the same physical system (versions may differ).
    virtual bool isSameSystem(const ISystemIdentity &other) const = 0;
    // Whether the device reported its upgradeable components as valid; no value
    // when it did not report.
    virtual std::optional<bool> upgradeableComponentsValid() const = 0;
    virtual std::unique_ptr<ISystemIdentity> clone() const = 0;
    // Whether every field is equal.
    virtual bool equals(const ISystemIdentity &other) const = 0;
};

// The component part of an identified accessory: what the accessory's
// application reported about itself.
class ToskarComponentIdentity
{
public:
    ToskarComponentIdentity() = default;
    ToskarComponentIdentity(const Version &softwareVersion, std::uint8_t hardwareRevision, const QString &serialNumber,
                            std::optional<bool> componentsValid);

    const Version &softwareVersion() const { return softwareVersion_; }
    std::uint8_t hardwareRevision() const { return hardwareRevision_; }
    const QString &serialNumber() const { return serialNumber_; }
    std::optional<bool> componentsValid() const { return componentsValid_; }

    friend bool operator==(const ToskarComponentIdentity &a, const ToskarComponentIdentity &b);
    friend bool operator!=(const ToskarComponentIdentity &a, const ToskarComponentIdentity &b) { return !(a == b); }

private:
    Version softwareVersion_;
    std::uint8_t hardwareRevision_ = 0;
    QString serialNumber_;
    std::optional<bool> componentsValid_;
};

// The identity of a Brund-family accessory (system type 8 or 9); its one
// component is the accessory application under component key 10.
class BrundSystemIdentity : public ISystemIdentity
{
public:
    BrundSystemIdentity(const Version &softwareVersion, std::uint8_t hardwareRevision, const QString &serialNumber,
                        DetectorType detectorType, std::optional<bool> componentsValid);

    ComponentVersions components() const override;
    DetectorType detectorType() const override { return detectorType_; }
    QString serialNumber() const override { return component_.serialNumber(); }
    // Same system: another Brund identity with the same type and serial number.
    bool isSameSystem(const ISystemIdentity &other) const override;
    std::optional<bool> upgradeableComponentsValid() const override { return component_.componentsValid(); }
    std::unique_ptr<ISystemIdentity> clone() const override;
    bool equals(const ISystemIdentity &other) const override;

    const Version &softwareVersion() const { return component_.softwareVersion(); }
    std::uint8_t hardwareRevision() const { return component_.hardwareRevision(); }
    const ToskarComponentIdentity &componentIdentity() const { return component_; }

private:
    ToskarComponentIdentity component_;
    DetectorType detectorType_;
};

// One module of a legacy product as its identification described it.
struct WquComponentIdentity
{
    std::optional<Version> softwareVersion;
    QString serialNumber;
    // The module's hardware revision: the one value of a module that identity
    // equality compares.
    std::uint8_t hardwareRevision = 0;
    // Whether the module reported its components as valid; no value when it did not.
    std::optional<bool> componentsValid;
};

// The identity of a legacy product of up to three modules. Nothing in this
// program's own identification builds one, but every consumer accepts it.
class LegacySystemIdentity : public ISystemIdentity
{
public:
    static constexpr int kModuleCount = 3;
    using Modules = std::array<std::optional<WquComponentIdentity>, kModuleCount>;

    // components may be null (no components); it is shared with every clone.
    LegacySystemIdentity(const Modules &modules, DetectorType detectorType, bool speculativeType,
                         const QString &serialNumber, std::uint32_t variant,
                         std::shared_ptr<const ComponentVersions> components);

    ComponentVersions components() const override;
    DetectorType detectorType() const override { return detectorType_; }
    QString serialNumber() const override { return serialNumber_; }
    // Same system: another legacy identity with an equal serial number (the type
    // is not compared).
    bool isSameSystem(const ISystemIdentity &other) const override;
    // False as soon as a present module reports invalid components, true when
    // some present module reported, no value otherwise.
    std::optional<bool> upgradeableComponentsValid() const override;
    std::unique_ptr<ISystemIdentity> clone() const override;
    bool equals(const ISystemIdentity &other) const override;

    // Module (component) 0 to 2; no value when the system has no such module.
    // Components 0 and 1 carry the versions under component keys 0 and 1.
    const std::optional<WquComponentIdentity> &component(int index) const { return modules_.at(index); }
    // Whether the detector type was only guessed (a speculative identification).
    bool isSpeculative() const { return speculativeType_; }
    // A family-specific variant number.
    std::uint32_t variant() const { return variant_; }

private:
    Modules modules_;
    DetectorType detectorType_;
    bool speculativeType_;
    QString serialNumber_;
    std::uint32_t variant_;
    std::shared_ptr<const ComponentVersions> components_;
};

} // namespace fwup
