#pragma once

#include "device/locate/detector_locator.h"

#include <QHostAddress>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <cstdint>
#include <utility>

class QTcpSocket;

namespace fwup {

// Asks the local device-API service which devices it can reach and names
// each as "QL_P3P::<uuid>::<service host>::<service port>". The service is
// only asked when it is on this computer, and only devices with a valid UUID
// are listed.
class QLP3PApiDetectorLocator : public QObject, public DetectorLocator
{
    Q_OBJECT

public:
    static constexpr std::uint16_t kDefaultServicePort = 9800;
    // How long locate() waits for the service's device list.
    static constexpr int kDefaultReplyWaitMs = 5000;

    explicit QLP3PApiDetectorLocator(QObject *parent = nullptr);
    ~QLP3PApiDetectorLocator() override;

    // Connects to the service, answers its lines with a device-list request
    // and returns the devices of its reply, in the reply's order. Processes
    // events (re-entrantly) for up to the reply wait; empty when the service
    // is absent, silent, answers with an error, or is not on this computer.
    QStringList locate() override;

    void setServiceAddress(const QHostAddress &address, std::uint16_t port);
    std::pair<QHostAddress, std::uint16_t> serviceAddress() const { return {address_, port_}; }

    // A regular expression a device's name must match; empty matches all. An
    // invalid expression filters nothing.
    void setDeviceNameFilter(const QString &pattern) { nameFilter_ = pattern; }
    QString deviceNameFilter() const { return nameFilter_; }

    // Shortens or lengthens the reply wait (tests, slow services).
    void setReplyWaitMs(int waitMs) { replyWaitMs_ = waitMs; }
    int replyWaitMs() const { return replyWaitMs_; }

private:
    struct Session;

    void readLines(Session &session);
    void handleLine(Session &session, const QByteArray &line);
    void appendDevice(Session &session, const QJsonValue &entry) const;
    static void writeRequest(QTcpSocket &socket);

    QString nameFilter_;
    QHostAddress address_{QHostAddress::LocalHost};
    std::uint16_t port_ = kDefaultServicePort;
    int replyWaitMs_ = kDefaultReplyWaitMs;
};

} // namespace fwup
