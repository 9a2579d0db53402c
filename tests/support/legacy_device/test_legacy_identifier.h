#pragma once

#include "core/detector_type.h"
#include "core/system_identity.h"
#include "device/identify/detector_identifier.h"
#include "device/identify/generic_corble_device_identifier.h"

#include <QString>
#include <QStringList>

#include <functional>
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

    // What a found system is taken for.
    struct Kind
    {
        fwup::DetectorType type;
        bool speculative;
    };
    // Decides the kind by the software version the device reports (0.0.0
    // when it reports none), e.g. a guessed type before an update and the
    // real one after it. Unset: the constructor's type, not speculative.
    void setKindByVersion(std::function<Kind(const fwup::Version &)> kindOf) { kindOf_ = std::move(kindOf); }

    // Every location asked about, in order.
    QStringList asked;

private:
    fwup::DetectorType detectorType_;
    fwup::CorbleDeviceIdentifierTimings timings_;
    std::function<Kind(const fwup::Version &)> kindOf_;
};

} // namespace quu::test
