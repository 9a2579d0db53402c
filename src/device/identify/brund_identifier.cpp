/*
 * Supplies the Brund family's mapping between product type, model byte, model name and system
 * type. It also wraps the shared two-core identification run so that it reports only devices of
 * one chosen system type. Each identify call builds a fresh run with the single shared
 * customisation and the stored index path. The run connects and questions the device, and the
 * outcome is then filtered by system type.
 */
#include "device/identify/brund_identifier.h"

#include <stdexcept>

namespace fwup {

namespace {

const QString kQy21ModelName = QStringLiteral("qy_21");
const QString kQy26ModelName = QStringLiteral("qy_26");

constexpr std::uint8_t kQy21Model = 1;
constexpr std::uint8_t kQy26Model = 2;

} // namespace

std::optional<DetectorType> BrundIdentifierCustomisations::detectorTypeFor(qysw::corble::ProductTypeId productType,
                                                                           std::uint8_t model) const
{
    // A matching model byte under any other product type still yields no system type, so the model
    // numbers only mean something for product type 162.
    if (static_cast<std::uint16_t>(productType) != BrundIdentifier::kProductType)
        return std::nullopt;
    if (model == kQy21Model)
        return BRUND_MODEL_1;
    if (model == kQy26Model)
        return BRUND_MODEL_2;
    return std::nullopt;
}

std::optional<DetectorType> BrundIdentifierCustomisations::detectorTypeForModelName(const QString &modelName) const
{
    if (modelName == kQy21ModelName)
        return BRUND_MODEL_1;
    if (modelName == kQy26ModelName)
        return BRUND_MODEL_2;
    return std::nullopt;
}

bool BrundIdentifierCustomisations::componentsValid(std::uint32_t validFlags, std::uint32_t validMask) const
{
    // Bits outside the mask are ignored: flags 0b1110 with mask 0b0110 pass, while flags 0b0100
    // with the same mask fail because bit 1 is missing.
    return (validFlags & validMask) == validMask;
}

std::optional<QString> BrundIdentifierCustomisations::modelNameFor(DetectorType type) const
{
    if (type == BRUND_MODEL_1)
        return kQy21ModelName;
    if (type == BRUND_MODEL_2)
        return kQy26ModelName;
    return std::nullopt;
}

const BrundIdentifierCustomisations &BrundIdentifierCustomisations::instance()
{
    // Initialised once, on the first call, and kept until program exit, so the pointer handed to
    // each run outlives that run as the run's constructor requires.
    static const BrundIdentifierCustomisations customisations;
    return customisations;
}

BrundIdentifier::BrundIdentifier(DetectorType systemType, const QString &indexFilePath,
                                 const IdentificationTimings &timings)
    : indexFilePath_(indexFilePath)
    , systemType_(systemType)
    , timings_(timings)
{
    if (systemType != BRUND_MODEL_1 && systemType != BRUND_MODEL_2)
        throw std::invalid_argument("type is not of brund type");
}

BrundIdentifier::~BrundIdentifier() = default;

std::unique_ptr<ISystemIdentity> BrundIdentifier::identify(const QString &location)
{
    // A new run per call because a run serves one identification; with no prefix the location is
    // connected to as given.
    ToskarComponentIdentifier run(static_cast<qysw::corble::ProductTypeId>(kProductType), indexFilePath_, QString(),
                                  &BrundIdentifierCustomisations::instance(), timings_);
    const std::optional<ToskarComponentIdentifier::Result> result = run.identify(location);
    // A failed run and a device of the other system type both end in an empty result, so the
    // caller cannot tell them apart.
    if (!result || result->detectorType != systemType_)
        return nullptr;
    return std::make_unique<BrundSystemIdentity>(result->softwareVersion, result->hardwareRevision,
                                                 result->serialNumber, result->detectorType, result->componentsValid);
}

} // namespace fwup
