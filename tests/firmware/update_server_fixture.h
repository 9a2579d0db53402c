#pragma once

// A loopback update server for the update-server client's tests: scripted
// replies in the server's wrapped-JSON form, short time-outs, and a proxy on
// the loopback host that catches any request meant for another machine.

#include "firmware/update_server_requests.h"
#include "support/http_server/loopback_http_server.h"
#include "support/process_events_until.h"
#include "support/log_capture.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace quu::test {

// Failure messages show texts as texts.
inline std::string text(const QString &value)
{
    return value.toStdString();
}

// The server's form of a JSON reply: wrapped in a call of the callback "x".
inline QByteArray wrapped(const QJsonObject &object)
{
    return "x(" + QJsonDocument(object).toJson(QJsonDocument::Compact) + ")";
}

// The firmware bytes of one test segment: a pattern that differs per segment.
inline QByteArray segmentBytes(int segment, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + segment * 31) & 0xFF);
    return bytes;
}

// A segment reply of the server.
inline QJsonObject segmentObject(int number, const QString &detectorName, const QByteArray &data)
{
    return QJsonObject{{QStringLiteral("segmentNumber"), number},
                       {QStringLiteral("detectorName"), detectorName},
                       {QStringLiteral("segment"), QString::fromLatin1(data.toBase64())}};
}

class UpdateServerTest : public ::testing::Test
{
protected:
    static constexpr const char *kDetectorName = "QY26";
    // Generous for loopback on a busy machine, short enough that a silent
    // server fails fast.
    static constexpr int kTransferTimeoutMs = 1000;

    // Requests to the loopback host bypass any proxy, so only a request meant
    // for another machine goes to the catcher, which never forwards it: no
    // test reaches beyond this machine, not even for a name lookup.
    UpdateServerTest() : savedProxy_(QNetworkProxy::applicationProxy())
    {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, outsideCatcher.url().host(), quint16(outsideCatcher.url().port())));
        timings.transferTimeoutMs = kTransferTimeoutMs;
    }
    ~UpdateServerTest() override { QNetworkProxy::setApplicationProxy(savedProxy_); }

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(outsideCatcher.isListening());
        ASSERT_TRUE(folder.isValid());
    }

    void TearDown() override
    {
        for (const HttpRequestRecord &request : outsideCatcher.requests())
            ADD_FAILURE() << "a request was sent towards another machine: " << request.method.toStdString()
                          << ' ' << request.target.toStdString();
    }

    static QString detectorName() { return QString::fromLatin1(kDetectorName); }

    // Processes events until condition holds; long enough for any scripted
    // reply, time-outs included.
    template <class Condition>
    static bool waitFor(Condition condition)
    {
        return processEventsUntil(condition, 10000);
    }

    // Answers every request with reply.
    void serve(const ScriptedHttpReply &reply)
    {
        server.setHandler([reply](const HttpRequestRecord &) { return reply; });
    }

    // Expects exactly one warning per entry, each containing its entry, and,
    // when debug is not empty, a debug line containing it.
    void expectLogged(const QStringList &warnings, const QString &debug = {}) const
    {
        const QStringList logged = log.warnings();
        ASSERT_EQ(logged.size(), warnings.size()) << text(log.joined());
        for (int i = 0; i < logged.size(); ++i) {
            EXPECT_TRUE(logged[i].contains(warnings[i])) << text(log.joined());
        }
        if (!debug.isEmpty()) {
            EXPECT_TRUE(log.contains(QtDebugMsg, debug)) << text(log.joined());
        }
    }

    LoopbackHttpServer outsideCatcher;
    LoopbackHttpServer server;
    LogCapture log;
    QTemporaryDir folder;
    fwup::UpdateServerTimings timings;

private:
    QNetworkProxy savedProxy_;
};

} // namespace quu::test
