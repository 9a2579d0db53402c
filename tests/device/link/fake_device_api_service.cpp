/*
 * A test TCP service on an ephemeral loopback port that keeps one current client. Each new
 * connection replaces that client, clears the partial-line buffer so bytes from an earlier client
 * are not joined on, and receives the greeting. Received bytes are split at newlines. Each line is
 * parsed, stored in requests_ and passed to the handler, which answers through send or sendLater.
 * A line that is not a JSON object is stored as an empty object.
 */
#include "device/link/fake_device_api_service.h"

#include <QJsonDocument>
#include <QTimer>

namespace quu::test {

FakeDeviceApiService::FakeDeviceApiService()
{
    server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
    connect(&server_, &QTcpServer::newConnection, this, &FakeDeviceApiService::onNewConnection);
}

void FakeDeviceApiService::onNewConnection()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        ++connections_;
        client_ = socket;
        pending_.clear();
        connect(socket, &QTcpSocket::readyRead, this, &FakeDeviceApiService::onReadyRead);
        if (!greeting_.isEmpty())
            send(greeting_);
    }
}

void FakeDeviceApiService::onReadyRead()
{
    if (!client_)
        return;
    pending_.append(client_->readAll());
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QByteArray line = pending_.left(end);
        // Removes the line together with its newline, so the next search starts on the following
        // line.
        pending_.remove(0, end + 1);
        const QJsonObject request = QJsonDocument::fromJson(line).object();
        requests_.append(request);
        if (handler_)
            handler_(*this, request);
    }
}

void FakeDeviceApiService::send(const QByteArray &bytes)
{
    if (!client_)
        return;
    client_->write(bytes);
    client_->flush();
}

void FakeDeviceApiService::sendLater(const QByteArray &bytes, int delayMs)
{
    // The lambda copies the bytes and is bound to this object, so the timer does not fire after
    // the service is destroyed.
    QTimer::singleShot(delayMs, this, [this, bytes] { send(bytes); });
}

QByteArray FakeDeviceApiService::responseLine(const QJsonObject &response)
{
    return QJsonDocument(QJsonObject{{"response", response}}).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace quu::test
