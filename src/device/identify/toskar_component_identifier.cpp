/*
 * Runs one identification of an accessory as a chain of callbacks over a private control centre.
 * start() asks the product type, a matching type starts the application inquirer, and the
 * inquirer's details are mapped to a system type through the family customisation. Each callback
 * path ends by setting state_ to SUCCEEDED or FAILED. identify() pumps the connection until state_
 * leaves RUNNING, then records a success in the index file when a path is given.
 */
#include "device/identify/toskar_component_identifier.h"

#include "device/records/brund_index_file.h"
#include "device/link/connection_builder.h"
#include "device/session/polled_device_session.h"

#include <QDebug>

namespace fwup {

ToskarComponentIdentifier::ICustomisation::~ICustomisation() = default;

// Members are initialised in declaration order, so controlCentre_ must stay declared before
// productTypeGetter_ and inquirer_, which are built from it.
ToskarComponentIdentifier::ToskarComponentIdentifier(qysw::corble::ProductTypeId expectedProductType,
                                                     std::optional<QString> indexFilePath, QString locationPrefix,
                                                     const ICustomisation *customisation,
                                                     const IdentificationTimings &timings)
    : expectedProductType_(expectedProductType)
    , indexFilePath_(std::move(indexFilePath))
    , locationPrefix_(std::move(locationPrefix))
    , customisation_(customisation)
    , pumpIntervalMs_(timings.pumpIntervalMs)
    , controlCentre_(std::make_shared<qysw::corble::ControlCentre>())
    , productTypeGetter_(controlCentre_, timings.productType)
    , inquirer_(controlCentre_, timings.inquiry)
{
}

ToskarComponentIdentifier::~ToskarComponentIdentifier() = default;

std::optional<ToskarComponentIdentifier::Result> ToskarComponentIdentifier::identify(const QString &location)
{
    // Only RUNNING is refused; IDLE, SUCCEEDED and FAILED all allow a new run, since start()
    // simply sets RUNNING.
    if (state_ == State::RUNNING)
        return std::nullopt;
    const std::shared_ptr<CorbleConnection> connection = makeDeviceConnectionChain(locationPrefix_ + location);
    if (!connection) {
        qDebug() << "Failed to establish a connection";
        state_ = State::FAILED;
        return std::nullopt;
    }

    qDebug() << "Starting Identification";
    // Nothing arrives before the first pump, so starting before the session
    // attaches the control centre changes nothing. The exchanges' and the
    // login's time-outs end every path, so the session has no deadline.
    start();
    // The session stops once any callback moves state_ out of RUNNING.
    runPolledDeviceSession(*connection, controlCentre_, pumpIntervalMs_, [this] { return state_ == State::RUNNING; });

    if (state_ != State::SUCCEEDED)
        return std::nullopt;
    // A system type the customisation maps from a model but not back to a name still fails here,
    // so no index entry is written and no result is returned.
    const std::optional<QString> modelName = customisation_->modelNameFor(result_.detectorType);
    if (!modelName) {
        qDebug() << "Failed to map detector type to name" << detectorTypeName(result_.detectorType);
        return std::nullopt;
    }
    // Only successful runs are recorded. The verification code written is the fixed
    // kIndexUserVerificationCode, not one read from the device.
    if (indexFilePath_)
        updateIndexFile(*indexFilePath_, result_.serialNumber, QString::fromLatin1(kIndexUserVerificationCode),
                        *modelName);
    return result_;
}

void ToskarComponentIdentifier::start()
{
    state_ = State::RUNNING;
    productTypeGetter_.start([this](const qysw::corble::ProductTypeId &type) { onProductType(type); },
                             [this] { onFailure(); });
}

void ToskarComponentIdentifier::onProductType(const qysw::corble::ProductTypeId &productType)
{
    // Stored before the check so that the details callback can later map this type together with
    // the model byte.
    receivedProductType_ = productType;
    // A wrong type ends the run before any further question, so no login is tried.
    if (productType != expectedProductType_) {
        qDebug() << "Received unsupported device product type" << qysw::corble::productTypeIdName(productType);
        state_ = State::FAILED;
        return;
    }
    qDebug() << "Identified a supported system" << qysw::corble::productTypeIdName(productType);
    inquirer_.start(
        productType,
        [this](const ToskarCorbleApplicationInquirer::ApplicationDetails &details) { onApplicationDetails(details); },
        [this] { onFailure(); });
}

void ToskarComponentIdentifier::onApplicationDetails(const ToskarCorbleApplicationInquirer::ApplicationDetails &details)
{
    result_.serialNumber = details.serialNumber;
    result_.hardwareRevision = details.hardwareRevision;
    result_.softwareVersion = details.softwareVersion;
    const std::optional<DetectorType> type =
        customisation_->detectorTypeFor(receivedProductType_, details.productModel);
    if (!type) {
        qDebug() << "Received product details do not represent a known product type "
                 << qysw::corble::productTypeIdName(receivedProductType_) << unsigned{details.productModel};
        state_ = State::FAILED;
        return;
    }
    result_.detectorType = *type;
    // The reset matters because result_ is not cleared between runs; without it, a value from an
    // earlier run would survive.
    if (details.validityComplete)
        result_.componentsValid = customisation_->componentsValid(details.validFlags, details.validMask);
    else
        result_.componentsValid.reset();
    qDebug() << "We have identified detector with S/N" << result_.serialNumber << "as a" << detectorTypeName(*type);
    // Set last, after every field is filled, so identify() reads a complete result.
    state_ = State::SUCCEEDED;
}

void ToskarComponentIdentifier::onFailure()
{
    qDebug() << "Identification Failed";
    state_ = State::FAILED;
}

} // namespace fwup
