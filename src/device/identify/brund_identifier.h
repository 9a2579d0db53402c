#pragma once

#include "core/detector_type.h"
#include "device/identify/detector_identifier.h"
#include "device/identify/toskar_component_identifier.h"

#include <QString>

namespace fwup {

// The Brund family's part of identification: product type 162 with model 1
// is QY21 (system type 8, "qy_21"), with model 2 QY26 (9, "qy_26"); the
// components count as valid when every bit of the mask is set in the flags.
class BrundIdentifierCustomisations : public ToskarComponentIdentifier::ICustomisation
{
public:
    std::optional<DetectorType> detectorTypeFor(qysw::corble::ProductTypeId productType,
                                                std::uint8_t model) const override;
    std::optional<DetectorType> detectorTypeForModelName(const QString &modelName) const override;
    bool componentsValid(std::uint32_t validFlags, std::uint32_t validMask) const override;
    std::optional<QString> modelNameFor(DetectorType type) const override;

    // The one instance every Brund identification uses.
    static const BrundIdentifierCustomisations &instance();
};

// Identifies the Brund accessories of one system type (8 or 9) and records
// every accessory of the family it meets in the index file.
class BrundIdentifier : public DetectorIdentifier
{
public:
    static constexpr std::uint16_t kProductType = 162;

    // Throws std::invalid_argument ("type is not of brund type") unless
    // `systemType` is 8 or 9.
    BrundIdentifier(DetectorType systemType, const QString &indexFilePath, const IdentificationTimings &timings = {});
    ~BrundIdentifier() override;

    // A BrundSystemIdentity when the device at `location` is an accessory of
    // this identifier's system type; empty otherwise (an accessory of the other
    // model is still recorded in the index file). Processes events until the
    // device has answered or the questions have timed out.
    std::unique_ptr<ISystemIdentity> identify(const QString &location) override;

private:
    QString indexFilePath_;
    DetectorType systemType_;
    IdentificationTimings timings_;
};

} // namespace fwup
