#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace quu::test {

// A stand-in for the local device-API service on 127.0.0.1: greets each
// client with a line, records every request line it receives, and answers
// through a scripted handler. Answers may be sent whole, cut anywhere, or
// several lines in one write, to show how clients cope with TCP segments.
class FakeDeviceApiService : public QObject
{
public:
    using RequestHandler = std::function<void(FakeDeviceApiService &, const QJsonObject &request)>;

    FakeDeviceApiService();

    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }

    // Sent to each client when it connects; empty for none.
    void setGreeting(const QByteArray &line) { greeting_ = line; }
    void setRequestHandler(RequestHandler handler) { handler_ = std::move(handler); }

    // Writes bytes to the current client now, or after delayMs (a separate segment).
    void send(const QByteArray &bytes);
    void sendLater(const QByteArray &bytes, int delayMs);

    // Every request line received so far, parsed, in order; lines that were not
    // JSON objects are kept as an empty object.
    const QList<QJsonObject> &requests() const { return requests_; }
    int connections() const { return connections_; }

    // A reply line: {"response": response}.
    static QByteArray responseLine(const QJsonObject &response);

private:
    void onNewConnection();
    void onReadyRead();

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    QByteArray greeting_;
    QByteArray pending_;
    RequestHandler handler_;
    QList<QJsonObject> requests_;
    int connections_ = 0;
};

} // namespace quu::test
