#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

namespace quu::test {

// One request as the server received it.
struct HttpRequestRecord
{
    QByteArray method;
    // The request target as sent: path and percent-encoded query.
    QByteArray target;
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// What the server does with one request.
struct ScriptedHttpReply
{
    enum class Action {
        Respond, // status line, headers and body
        Close,   // close the connection without a word
        Silence, // keep the connection open and never answer
    };

    Action action = Action::Respond;
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Sends the body in chunks without a Content-Length.
    bool chunked = false;

    static ScriptedHttpReply ok(const QByteArray &body);
    static ScriptedHttpReply withStatus(int status, const QByteArray &body = {});
    static ScriptedHttpReply chunkedBody(const QByteArray &body);
    // 302 Found to location, absolute or relative to the request.
    static ScriptedHttpReply redirect(const QByteArray &location);
    static ScriptedHttpReply close();
    static ScriptedHttpReply silence();
};

// An HTTP/1.1 server on 127.0.0.1 with an ephemeral port for tests of client
// code: every request (GET without a body) is recorded and answered as the
// test's handler says. It runs on the Qt event loop, so the test must process
// events while a client waits for it.
class LoopbackHttpServer
{
public:
    using Handler = std::function<ScriptedHttpReply(const HttpRequestRecord &)>;

    LoopbackHttpServer();

    // False when no loopback port could be opened.
    bool isListening() const { return server_.isListening(); }
    // "http://127.0.0.1:<port>", without a path.
    QUrl url() const;

    // Answers every later request; without a handler every request gets 404.
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    const QList<HttpRequestRecord> &requests() const { return requests_; }

private:
    void acceptConnections();

    QTcpServer server_;
    Handler handler_;
    QList<HttpRequestRecord> requests_;
};

} // namespace quu::test
