// The TCP client endpoint against a server on 127.0.0.1.

#include "transport_test_support.h"

#include "qysw/protocol/qt_tcp_client_endpoint.h"

#include "support/links/loopback_tcp_server.h"
#include "support/log_capture.h"

#include <QSignalSpy>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace quu::test;
using namespace qysw::corble;

// This is only an upper bound; each wait returns as soon as its condition holds.
constexpr int kIoTimeoutMs = 5000;

class QtTcpClientEndpointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // connectToHost only starts connecting. Each test waits through waitForClient or
        // processEventsUntil before relying on the connection.
        endpoint.socket().connectToHost(server.address(), server.port());
    }

    LoopbackTcpServer server;
    QtTcpClientEndpoint endpoint;
    RecordingNotifier notifier;
    StdVectorBuffer tx;
    StdVectorBuffer rx;
};

TEST_F(QtTcpClientEndpointTest, BytesWrittenBeforeTheConnectionIsUpArrive)
{
    appendBytes(tx, hex("7B 0A 00"));
    endpoint.write(notifier, tx);
    EXPECT_EQ(tx.size(), 0u) << "the socket buffers them";
    ASSERT_TRUE(server.waitForClient(kIoTimeoutMs));
    // The three bytes handed over before the connection existed arrive unchanged once it is up.
    EXPECT_EQ(server.takeReceived(3, kIoTimeoutMs), QByteArray::fromHex("7B0A00"));
}

TEST_F(QtTcpClientEndpointTest, ReadsWhatTheServerSends)
{
    ASSERT_TRUE(server.waitForClient(kIoTimeoutMs));
    QSignalSpy readyRead(&endpoint, &QtTcpClientEndpoint::readyRead);
    ASSERT_TRUE(server.send(QByteArray::fromHex("010203")));
    // TCP may deliver in pieces, so the test waits until all three bytes are available before
    // making a single read.
    ASSERT_TRUE(processEventsUntil([&] { return endpoint.socket().bytesAvailable() >= 3; }, kIoTimeoutMs));
    endpoint.read(notifier, rx);
    EXPECT_EQ(bufferBytes(rx), hex("01 02 03"));
    // The check is at-least-one because the bytes may arrive over more than one readyRead.
    EXPECT_GE(readyRead.count(), 1);
    EXPECT_TRUE(notifier.reports.empty());
}

TEST_F(QtTcpClientEndpointTest, RepeatedConnectedOrDisconnectedIsWarnedAboutOnce)
{
    // The test waits for the connected state so that the connected signal emitted below is a
    // repeat.
    ASSERT_TRUE(processEventsUntil([&] { return endpoint.socket().state() == QAbstractSocket::ConnectedState; },
                                   kIoTimeoutMs));
    LogCapture capture;
    // Emitting the socket's signal by hand simulates a second connection without actually
    // reconnecting.
    emit endpoint.socket().connected();
    EXPECT_EQ(capture.lines(QtWarningMsg).count(QStringLiteral("Double connection?")), 1);
    emit endpoint.socket().disconnected();
    // The first disconnected after a connection is normal and draws no warning; only the second
    // one warns.
    EXPECT_EQ(capture.lines(QtWarningMsg).count(QStringLiteral("Double disconnection?")), 0);
    emit endpoint.socket().disconnected();
    EXPECT_EQ(capture.lines(QtWarningMsg).count(QStringLiteral("Double disconnection?")), 1);
    EXPECT_EQ(capture.lines(QtWarningMsg).count(QStringLiteral("Double connection?")), 1);
}

TEST_F(QtTcpClientEndpointTest, AfterTheServerDropsTheLinkWritesAreDropped)
{
    ASSERT_TRUE(server.waitForClient(kIoTimeoutMs));
    ASSERT_TRUE(processEventsUntil([&] { return endpoint.socket().state() == QAbstractSocket::ConnectedState; },
                                   kIoTimeoutMs));
    // The server side drops the link, and the test waits until the client socket notices.
    server.abortClient();
    ASSERT_TRUE(processEventsUntil([&] { return endpoint.socket().state() == QAbstractSocket::UnconnectedState; },
                                   kIoTimeoutMs));
    LogCapture capture; // Qt warns about writing to a closed device
    appendBytes(tx, hex("01 02 03"));
    endpoint.write(notifier, tx);
    EXPECT_EQ(tx.size(), 0u);
    EXPECT_FALSE(endpoint.socket().isOpen());
    // The failed write went to the endpoint's own failure handler, which names the socket's error.
    ASSERT_EQ(capture.lines(QtDebugMsg).size(), 1);
    const std::string line = capture.lines(QtDebugMsg).front().toStdString();
    // rfind(prefix, 0) == 0 checks the start of the line and substr checks its end. The socket's
    // error text in between varies, so it is left unchecked.
    EXPECT_EQ(line.rfind("Server IO failed: \"", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - std::string("\" . Closing.").size()), "\" . Closing.") << line;
    endpoint.read(notifier, rx);
    EXPECT_EQ(rx.size(), 0u);
    EXPECT_EQ(capture.lines(QtDebugMsg).size(), 1) << "a closed socket is not read and fails nothing";
}

} // namespace
