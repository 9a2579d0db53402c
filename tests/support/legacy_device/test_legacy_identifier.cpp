/*
 * Builds a system identity for a simulated legacy device found at a location. Each call records
 * the location, opens a connection chain there and runs the generic Corble identifier, which
 * accepts only the simulated device's application and bootloader product types. A result with a
 * serial number becomes a one-component legacy identity carrying the reported version. Its
 * detector type and speculative flag come from the version callback when one is set, otherwise
 * from the constructor.
 */
#include "support/legacy_device/test_legacy_identifier.h"

#include "device/link/connection_builder.h"
#include "support/legacy_device/simulated_legacy_device.h"

namespace quu::test {

TestLegacyIdentifier::TestLegacyIdentifier(fwup::DetectorType detectorType,
                                           const fwup::CorbleDeviceIdentifierTimings &timings)
    : detectorType_(detectorType)
    , timings_(timings)
{
}

std::unique_ptr<fwup::ISystemIdentity> TestLegacyIdentifier::identify(const QString &location)
{
    // Recorded before anything can fail, so `asked` also lists locations that yielded no identity.
    asked.push_back(location);
    const std::shared_ptr<fwup::CorbleConnection> connection = fwup::makeDeviceConnectionChain(location);
    if (!connection)
        return nullptr;
    fwup::CorbleDeviceIdentifier identifier(
        {static_cast<qysw::corble::ProductTypeId>(SimulatedLegacyDevice::kApplicationType),
         static_cast<qysw::corble::ProductTypeId>(SimulatedLegacyDevice::kBootloaderType)},
        timings_);
    const std::optional<fwup::CorbleDeviceIdentifier::Result> result = identifier.identify(*connection);
    // A device that reports no serial number gives no identity, even if its other fields were
    // read.
    if (!result || !result->serialNumber)
        return nullptr;
    fwup::WquComponentIdentity component;
    component.softwareVersion = result->softwareVersion;
    component.serialNumber = *result->serialNumber;
    // A missing hardware version becomes revision 0.
    component.hardwareRevision = result->hardwareVersion.value_or(0);
    fwup::LegacySystemIdentity::Modules modules;
    modules[0] = component;
    auto versions = std::make_shared<fwup::ComponentVersions>();
    // Without a reported version the map stays empty, and the kind callback below is handed a
    // default Version.
    if (result->softwareVersion)
        versions->insert(fwup::ComponentKey::kLegacyFirst, *result->softwareVersion);
    const Kind kind = kindOf_ ? kindOf_(result->softwareVersion.value_or(fwup::Version())) : Kind{detectorType_, false};
    return std::make_unique<fwup::LegacySystemIdentity>(modules, kind.type, kind.speculative, *result->serialNumber, 0,
                                                        std::move(versions));
}

} // namespace quu::test
