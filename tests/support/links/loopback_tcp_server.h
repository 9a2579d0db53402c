#pragma once

#include "support/process_events_until.h"

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace quu::test {

// A TCP server on 127.0.0.1 for tests of client code: takes one client at a
// time, records what it sends and answers when told. The waits process Qt
// events until their condition holds or the time-out passes.
class LoopbackTcpServer
{
public:
    LoopbackTcpServer();

    // False when no loopback port could be opened.
    bool isListening() const { return server_.isListening(); }
    QHostAddress address() const { return QHostAddress(QHostAddress::LocalHost); }
    quint16 port() const { return server_.serverPort(); }

    // Waits for a client; true once one has connected.
    bool waitForClient(int timeoutMs = 5000);
    QTcpSocket *client() const { return client_; }

    // Sends bytes to the client; false without one.
    bool send(const QByteArray &bytes);

    // Waits until the client has sent at least `count` bytes in all, then
    // returns and forgets everything received so far.
    QByteArray takeReceived(int count, int timeoutMs = 5000);

    // Drops the client's connection at once (a reset, not an orderly close).
    void abortClient();

private:
    void pollClient();

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    QByteArray received_;
};

} // namespace quu::test
