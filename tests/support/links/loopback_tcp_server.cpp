/*
 * Listens on a loopback port and serves a single client at a time. Each public call first polls
 * the server, adopting a pending connection and appending whatever the client has sent to one
 * buffer. takeReceived hands that buffer over and empties it.
 */
#include "support/links/loopback_tcp_server.h"

namespace quu::test {

LoopbackTcpServer::LoopbackTcpServer()
{
    // Port 0 lets the system choose a free port, which port() reports; if listening fails,
    // isListening() stays false.
    server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

void LoopbackTcpServer::pollClient()
{
    // Only one connection is taken at a time. The QPointer turns null if the socket is deleted,
    // and only then can a later connection be adopted, starting with an empty buffer.
    if (!client_ && server_.hasPendingConnections()) {
        client_ = server_.nextPendingConnection();
        received_.clear();
    }
    if (client_)
        received_.append(client_->readAll());
}

bool LoopbackTcpServer::waitForClient(int timeoutMs)
{
    return processEventsUntil(
        [this] {
            pollClient();
            return !client_.isNull();
        },
        timeoutMs);
}

bool LoopbackTcpServer::send(const QByteArray &bytes)
{
    pollClient();
    if (!client_)
        return false;
    // write reports how many bytes were queued; a shorter count means not all of them were
    // accepted.
    const bool queued = client_->write(bytes) == bytes.size();
    client_->flush();
    return queued;
}

QByteArray LoopbackTcpServer::takeReceived(int count, int timeoutMs)
{
    // On time-out the bytes received so far are returned anyway, so a caller must check the size.
    processEventsUntil(
        [this, count] {
            pollClient();
            return received_.size() >= count;
        },
        timeoutMs);
    QByteArray taken;
    // Swapping leaves received_ empty, so the next call counts only new bytes.
    taken.swap(received_);
    return taken;
}

void LoopbackTcpServer::abortClient()
{
    pollClient();
    if (client_)
        client_->abort();
}

} // namespace quu::test
