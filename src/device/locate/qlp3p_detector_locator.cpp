#include "device/locate/qlp3p_detector_locator.h"

#include "device/locate/location.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

namespace fwup {

namespace {

// The one request of the locator; its id is always 1.
constexpr char kDeviceListRequest[] = "{\"request\":{\"id\": 1, \"name\":\"getAvailableDevices\", \"parameters\":{}}}";
constexpr int kDeviceListRequestId = 1;

} // namespace

// What one locate() call keeps: its socket, whether it still waits for the
// reply, and the locations collected.
struct QLP3PApiDetectorLocator::Session
{
    QTcpSocket socket;
    QEventLoop loop;
    bool waiting = true;
    QStringList locations;

    void finish()
    {
        waiting = false;
        loop.quit();
    }
};

QLP3PApiDetectorLocator::QLP3PApiDetectorLocator(QObject *parent)
    : QObject(parent)
{
}

QLP3PApiDetectorLocator::~QLP3PApiDetectorLocator() = default;

void QLP3PApiDetectorLocator::setServiceAddress(const QHostAddress &address, std::uint16_t port)
{
    address_ = address;
    port_ = port;
}

QStringList QLP3PApiDetectorLocator::locate()
{
    // The service is believed about the devices it lists, so it must be ours.
    if (!address_.isLoopback()) {
        qWarning() << "Device-API service address is not on this computer, not asked:" << address_.toString();
        return {};
    }

    Session session;
    connect(&session.socket, &QTcpSocket::connected, &session.socket, [] { qDebug() << "Connected!"; });
    connect(&session.socket, &QTcpSocket::readyRead, &session.socket, [this, &session] { readLines(session); });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &session.loop, &QEventLoop::quit);

    session.socket.connectToHost(address_, port_, QIODevice::ReadWrite);
    deadline.start(replyWaitMs_);
    if (session.waiting)
        session.loop.exec();

    session.socket.abort();
    return session.locations;
}

void QLP3PApiDetectorLocator::readLines(Session &session)
{
    // Every complete line is handled; a line still arriving stays in the
    // socket until its "\n" comes.
    while (session.waiting && session.socket.canReadLine())
        handleLine(session, session.socket.readLine().trimmed());
}

void QLP3PApiDetectorLocator::handleLine(Session &session, const QByteArray &line)
{
    qDebug() << "Received response: " << line;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qDebug() << "Not valid JSON:" << parseError.errorString() << " : " << line;
        return;
    }
    if (!document.isObject()) {
        qDebug() << "Not a JSON object.";
        return;
    }
    // The service greets a new client; any line that is not the reply to our
    // request is answered with the request.
    const QJsonValue responseValue = document.object().value(QLatin1String("response"));
    if (!responseValue.isObject()) {
        qDebug() << "Not a response object" << line;
        writeRequest(session.socket);
        return;
    }
    const QJsonObject response = responseValue.toObject();
    const QJsonValue requestId = response.value(QLatin1String("requestId"));
    if (requestId.isUndefined() || requestId.toInteger(-1) != kDeviceListRequestId) {
        writeRequest(session.socket);
        return;
    }
    const QJsonValue resultCode = response.value(QLatin1String("resultCode"));
    if (!resultCode.isDouble() || resultCode.toDouble() != 0.0) {
        qDebug() << "Result code was not zero.";
        return;
    }
    const QJsonValue result = response.value(QLatin1String("result"));
    if (!result.isObject()) {
        qDebug() << "Result is not an object.";
        return;
    }
    const QJsonValue devices = result.toObject().value(QLatin1String("devices"));
    if (!devices.isArray()) {
        qDebug() << "Devices was not an array.";
        return;
    }
    const QJsonArray entries = devices.toArray();
    for (const QJsonValue &entry : entries)
        appendDevice(session, entry);
    session.finish();
}

void QLP3PApiDetectorLocator::appendDevice(Session &session, const QJsonValue &entry) const
{
    const QJsonObject device = entry.toObject();
    const QRegularExpression filter(nameFilter_);
    if (filter.isValid() && !filter.match(device.value(QLatin1String("name")).toString()).hasMatch())
        return;
    const QString uuid = device.value(QLatin1String("uuid")).toString();
    // The uuid becomes part of a location string: nothing but a UUID may pass.
    if (!isUuidText(uuid)) {
        qDebug() << "Ignoring a device without a valid uuid:" << uuid;
        return;
    }
    session.locations.append(
        QStringLiteral("QL_P3P::%1::%2::%3").arg(uuid, address_.toString(), QString::number(port_)));
}

void QLP3PApiDetectorLocator::writeRequest(QTcpSocket &socket)
{
    socket.write(kDeviceListRequest);
    socket.write("\n");
    socket.flush();
    qDebug() << "Wrote request: " << kDeviceListRequest;
}

} // namespace fwup
