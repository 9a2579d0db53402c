#pragma once

#include "core/detector_type.h"
#include "core/system_identity.h"
#include "device/identify/detector_identifier.h"
#include "device/identify/generic_corble_device_identifier.h"

#include <QString>

#include <memory>

namespace quu::test {

// Identifies the simulated legacy device in either mode with the generic
// Corble identifier (product type, hardware version, user verification code,
// serial number, software version): a legacy identity of the given detector
// type whose component 0 carries the reported version and serial number.
// Nothing for another product type or when no connection can be made. For
// tests that relocate a legacy device with the real relocator.
class TestLegacyIdentifier : public fwup::DetectorIdentifier
{
public:
    explicit TestLegacyIdentifier(fwup::DetectorType detectorType = fwup::VORANTE12,
                                  const fwup::CorbleDeviceIdentifierTimings &timings = {100, 1});

    std::unique_ptr<fwup::ISystemIdentity> identify(const QString &location) override;

private:
    fwup::DetectorType detectorType_;
    fwup::CorbleDeviceIdentifierTimings timings_;
};

} // namespace quu::test
