#pragma once

#include "core/detector_type.h"
#include "core/product_type.h"
#include "core/version.h"
#include "device/session/device_info_getters.h"
#include "device/identify/toskar_corble_application_inquirer.h"
#include "qysw/protocol/control_centre.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace fwup {

// Timings of one identification; tests shorten them.
struct IdentificationTimings
{
    ExchangeSettings productType = kProductTypeExchangeSettings;
    InquiryTimings inquiry;
    // While it waits for the device, identification lets the event loop run
    // for this long between two pumps of the connection, so that a slow
    // device does not keep a core busy.
    int pumpIntervalMs = 5;
};

// One identification run of a two-core accessory: connects to a location, asks
// the product type, runs the application inquirer (with its operator login),
// maps product type and model to a system type through a family customisation
// and records the device in the family's index file. Serves one identification.
class ToskarComponentIdentifier
{
public:
    // The family-specific part of identification.
    class ICustomisation
    {
    public:
        virtual std::optional<DetectorType> detectorTypeFor(qysw::corble::ProductTypeId productType,
                                                            std::uint8_t model) const = 0;
        virtual std::optional<DetectorType> detectorTypeForModelName(const QString &modelName) const = 0;
        virtual bool componentsValid(std::uint32_t validFlags, std::uint32_t validMask) const = 0;
        virtual std::optional<QString> modelNameFor(DetectorType type) const = 0;
        virtual ~ICustomisation();
    };

    struct Result
    {
        Version softwareVersion;
        std::uint8_t hardwareRevision = 0;
        QString serialNumber;
        DetectorType detectorType = NONE;
        // Only from a complete validity check.
        std::optional<bool> componentsValid;
    };

    // `customisation` must outlive the run. `indexFilePath`: where identified
    // devices are recorded, if anywhere. `locationPrefix` goes in front of the
    // location when connecting.
    ToskarComponentIdentifier(qysw::corble::ProductTypeId expectedProductType, std::optional<QString> indexFilePath,
                              QString locationPrefix, const ICustomisation *customisation,
                              const IdentificationTimings &timings = {});
    ~ToskarComponentIdentifier();

    ToskarComponentIdentifier(const ToskarComponentIdentifier &) = delete;
    ToskarComponentIdentifier &operator=(const ToskarComponentIdentifier &) = delete;

    // Identifies the device at `location`; returns when the run has ended,
    // processing events meanwhile. No result when no connection can be made,
    // the device is of another product type or model, or any question or the
    // login fails; also when the run is already running.
    std::optional<Result> identify(const QString &location);

private:
    enum class State { IDLE, RUNNING, SUCCEEDED, FAILED };

    void start();
    void onProductType(const qysw::corble::ProductTypeId &productType);
    void onApplicationDetails(const ToskarCorbleApplicationInquirer::ApplicationDetails &details);
    void onFailure();

    qysw::corble::ProductTypeId expectedProductType_;
    std::optional<QString> indexFilePath_;
    QString locationPrefix_;
    const ICustomisation *customisation_;
    Result result_;
    qysw::corble::ProductTypeId receivedProductType_ = qysw::corble::ProductTypeId::RESERVED;
    State state_ = State::IDLE;
    int pumpIntervalMs_;
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    ProductTypeGetter productTypeGetter_;
    ToskarCorbleApplicationInquirer inquirer_;
};

} // namespace fwup
