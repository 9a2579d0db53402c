/*
 * Each getter's start builds a GET request, decodes the matching reply field into a plain value,
 * logs it and passes it to the caller's success handler, while exchange failures go straight to
 * the failure handler. The one-shot getters rely on the base class's ask. The two polling getters
 * sort each reply into not ready, final or invalid, call pollAgain to re-arm the timer, and call
 * finish before any handler so that the handler may start the getter again.
 */
#include "device/session/device_info_getters.h"

#include <QDebug>

#include <stdexcept>

namespace fwup {

namespace c = qysw::corble::control;

namespace {

// Product models with a meaning of their own: the device has not settled its
// model yet, or it has none that is valid.
constexpr unsigned char kModelNotReady = 0;
// Zero keeps a product model query polling, 255 fails it at once, and any other value is handed on
// as the model.
constexpr unsigned char kModelInvalid = 255;

// Checked before any polling starts, so a bad call throws without sending anything.
void requireHandlers(bool bothSet)
{
    if (!bothSet)
        throw std::invalid_argument("Handler functors can not be null");
}

QString validFlagsLine(const char *format, unsigned flags, unsigned mask)
{
    // Fills %1 and %2 with unpadded binary digits; for example, flags 5 and mask 7 give 101 and
    // 111.
    return QString::fromLatin1(format).arg(flags, 0, 2).arg(mask, 0, 2);
}

} // namespace

QString serialNumberText(const std::array<std::uint8_t, 16> &serial)
{
    // toHex gives two lower-case digits per byte in array order, so 16 bytes give 32 characters;
    // for example, bytes 0x0A 0xFF start with "0aff".
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(serial.data()), int(serial.size())).toHex());
}

ProductTypeGetter::ProductTypeGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                     const ExchangeSettings &settings)
    : OneShotDeviceInfoGetter(controlCentre, settings)
{
}

// Defaulted out of line; this is the only getter that declares a virtual destructor.
ProductTypeGetter::~ProductTypeGetter() = default;

void ProductTypeGetter::start(const std::function<void(const qysw::corble::ProductTypeId &)> &onType,
                              const std::function<void()> &onFailure)
{
    ask(&getRequest,
        [onType](const c::ProductTypeCommand &reply) {
            qDebug() << "Received product type" << qysw::corble::productTypeIdName(reply.productType);
            onType(reply.productType);
        },
        onFailure);
}

SerialNumberGetter::SerialNumberGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                       const ExchangeSettings &settings)
    : OneShotDeviceInfoGetter(controlCentre, settings)
{
}

void SerialNumberGetter::start(const std::function<void(const QString &)> &onSerial,
                               const std::function<void()> &onFailure)
{
    ask(&getRequest,
        [onSerial](const c::SerialNumberCommand &reply) {
            const QString serial = serialNumberText(reply.serialNumber);
            qDebug() << "Received device serial number" << serial;
            onSerial(serial);
        },
        onFailure);
}

SoftwareVersionGetter::SoftwareVersionGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                             const ExchangeSettings &settings)
    : OneShotDeviceInfoGetter(controlCentre, settings)
{
}

void SoftwareVersionGetter::start(const std::function<void(Version)> &onVersion,
                                  const std::function<void()> &onFailure)
{
    ask(&getRequest,
        [onVersion](const c::SoftwareVersionCommand &reply) {
            // The three reply fields become one Version, which is what callers and the log see.
            const Version version(reply.major, reply.minor, reply.patch);
            qDebug() << "Received SW Version" << versionToString(version);
            onVersion(version);
        },
        onFailure);
}

HardwareRevisionGetter::HardwareRevisionGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                               const ExchangeSettings &settings)
    : OneShotDeviceInfoGetter(controlCentre, settings)
{
}

void HardwareRevisionGetter::start(const std::function<void(unsigned char)> &onRevision,
                                   const std::function<void()> &onFailure)
{
    ask(&getRequest,
        [onRevision](const c::HardwareVersionCommand &reply) {
            qDebug() << "Received device hardware revision" << unsigned{reply.hardwareVersion};
            onRevision(reply.hardwareVersion);
        },
        onFailure);
}

FilePutOffsetGetter::FilePutOffsetGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                         const ExchangeSettings &settings)
    : OneShotDeviceInfoGetter(controlCentre, settings)
{
}

void FilePutOffsetGetter::start(const std::function<void(const unsigned &)> &onOffset,
                                const std::function<void()> &onFailure, qysw::quenlar::FileId fileId)
{
    ask(
        [fileId] {
            auto request = getRequest();
            request->fileId = fileId;
            return request;
        },
        [onOffset](const FilePutLpdCommand &reply) {
            // Copied to an unsigned local, the type the handler's reference expects.
            const unsigned offset = reply.offset;
            onOffset(offset);
        },
        onFailure);
}

ProductModelGetter::ProductModelGetter(const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre,
                                       int maxPolls, std::int64_t pollIntervalMs, const ExchangeSettings &settings)
    : PollingDeviceInfoGetter(controlCentre, maxPolls, pollIntervalMs, settings)
{
}

void ProductModelGetter::start(const std::function<void(unsigned char)> &onModel,
                               const std::function<void()> &onFailure)
{
    requireHandlers(onModel && onFailure);
    beginPolling(
        [this, onModel, onFailure](const c::ProductModelCommand &reply) {
            const unsigned char model = reply.productModel;
            // A not-ready reply re-arms the poll timer and returns; with maxPolls 3, for example,
            // the first two zero replies poll again and the third gives up.
            if (model == kModelNotReady) {
                if (pollAgain())
                    return;
                qDebug() << "Gave up waiting product model to become valid";
                // finish comes before the handler so that the handler may start this getter again
                // without being refused as busy.
                finish();
                onFailure();
            } else if (model == kModelInvalid) {
                qDebug() << "Received invalid product model";
                finish();
                onFailure();
            } else {
                qDebug() << "Received product model" << unsigned{model};
                finish();
                onModel(model);
            }
        },
        onFailure);
}

UpgradeableComponentValidityGetter::UpgradeableComponentValidityGetter(
    const std::shared_ptr<qysw::corble::ControlCentre> &controlCentre, int maxPolls, std::int64_t pollIntervalMs,
    const ExchangeSettings &settings)
    : PollingDeviceInfoGetter(controlCentre, maxPolls, pollIntervalMs, settings)
{
}

void UpgradeableComponentValidityGetter::start(
    const std::function<void(bool complete, unsigned validFlags, unsigned validMask)> &onValidity,
    const std::function<void()> &onFailure)
{
    requireHandlers(onValidity && onFailure);
    beginPolling(
        [this, onValidity](const c::UpgradeableComponentValidityCommand &reply) {
            const unsigned flags = reply.validFlags;
            const unsigned mask = reply.validMask;
            // Each incomplete reply uses one poll; the flags of earlier incomplete replies are
            // dropped and only the last ones are reported.
            if (!reply.complete) {
                if (pollAgain())
                    return;
                qDebug() << "Gave up waiting component validity check to complete";
                qDebug() << validFlagsLine("Using incomplete received valid flags 0b%1 (valid mask: 0b%2)", flags,
                                           mask);
                finish();
                onValidity(false, flags, mask);
                return;
            }
            qDebug() << validFlagsLine("Received valid flags 0b%1 (valid mask: 0b%2)", flags, mask);
            finish();
            onValidity(true, flags, mask);
        },
        onFailure);
}

} // namespace fwup
