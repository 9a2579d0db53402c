/*
 * Serves scripted HTTP/1.1 replies on a free localhost port for tests. Each accepted socket
 * buffers incoming bytes, cuts off every complete request head, records it in requests_ and
 * answers with what handler_ returns, or 404 when no handler is set. A reply can go out with a
 * Content-Length or in 4096-byte chunks, or it can close the connection or silence it for good.
 * Everything runs through Qt signal connections, so requests are seen only while the event loop
 * runs.
 */
#include "support/http_server/loopback_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

namespace quu::test {

namespace {

// Example: a 10000-byte chunked body goes out as chunks of 0x1000, 0x1000 and 0x710 bytes,
// followed by the terminating zero chunk.
constexpr int kChunkBytes = 4096;
const QByteArray kHeadEnd = QByteArrayLiteral("\r\n\r\n");

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        // Codes not listed here get the placeholder phrase Status.
        return "Status";
    }
}

// Parses the request line and headers of one request head (without the blank line).
HttpRequestRecord parseHead(const QByteArray &head)
{
    HttpRequestRecord record;
    // Splitting on LF and trimming each line copes with CRLF or bare LF endings; a missing method
    // or target yields empty bytes from value().
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    record.method = requestLine.value(0);
    record.target = requestLine.value(1);
    const QUrl url = QUrl::fromEncoded(record.target);
    record.path = url.path();
    record.query = QUrlQuery(url);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are skipped; repeated headers are all kept,
        // in order.
        if (colon > 0)
            record.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return record;
}

void respond(QTcpSocket &socket, const ScriptedHttpReply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    if (reply.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "\r\n";
    socket.write(head);
    if (!reply.chunked) {
        socket.write(reply.body);
        return;
    }
    // An empty body sends no data chunk, only the terminator.
    for (qsizetype offset = 0; offset < reply.body.size(); offset += kChunkBytes) {
        const QByteArray chunk = reply.body.mid(offset, kChunkBytes);
        socket.write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
    }
    socket.write("0\r\n\r\n");
}

} // namespace

ScriptedHttpReply ScriptedHttpReply::ok(const QByteArray &body)
{
    return withStatus(200, body);
}

ScriptedHttpReply ScriptedHttpReply::withStatus(int status, const QByteArray &body)
{
    ScriptedHttpReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

ScriptedHttpReply ScriptedHttpReply::chunkedBody(const QByteArray &body)
{
    ScriptedHttpReply reply = ok(body);
    reply.chunked = true;
    return reply;
}

ScriptedHttpReply ScriptedHttpReply::redirect(const QByteArray &location)
{
    ScriptedHttpReply reply = withStatus(302);
    reply.headers.append({QByteArrayLiteral("Location"), location});
    return reply;
}

ScriptedHttpReply ScriptedHttpReply::close()
{
    ScriptedHttpReply reply;
    reply.action = Action::Close;
    return reply;
}

ScriptedHttpReply ScriptedHttpReply::silence()
{
    ScriptedHttpReply reply;
    reply.action = Action::Silence;
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    // Port 0 lets the system pick a free port, which url() reports through serverPort().
    server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { acceptConnections(); });
}

QUrl LoopbackHttpServer::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server_.serverPort());
    return url;
}

void LoopbackHttpServer::acceptConnections()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        // The socket is the server's child; its buffer and handlers live as long as it does.
        auto pending = std::make_shared<QByteArray>();
        // Once a reply is Silence this flag stays set for the socket, so later requests on it are
        // buffered but never recorded or answered.
        auto silenced = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending, silenced] {
            pending->append(socket->readAll());
            qsizetype end = 0;
            // The loop handles several pipelined heads arriving in one read; bytes after the last
            // blank line wait in pending for the next readyRead.
            while (!*silenced && (end = pending->indexOf(kHeadEnd)) >= 0) {
                HttpRequestRecord record = parseHead(pending->left(end));
                pending->remove(0, end + kHeadEnd.size());
                // The request is recorded before the handler runs, so the handler already finds it
                // in requests_.
                requests_.append(record);
                const ScriptedHttpReply reply =
                    handler_ ? handler_(record) : ScriptedHttpReply::withStatus(404, QByteArrayLiteral("not found"));
                switch (reply.action) {
                case ScriptedHttpReply::Action::Respond:
                    respond(*socket, reply);
                    break;
                case ScriptedHttpReply::Action::Close:
                    socket->disconnectFromHost();
                    // Returns at once, leaving any further buffered requests unparsed.
                    return;
                case ScriptedHttpReply::Action::Silence:
                    *silenced = true;
                    break;
                }
            }
        });
        // deleteLater also frees this socket's lambdas and, with them, the shared buffer and flag.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

} // namespace quu::test
