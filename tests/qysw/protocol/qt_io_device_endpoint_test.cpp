// The Qt I/O device endpoint over a scripted device: signals, partial writes,
// failures and a device that goes away.

#include "transport_test_support.h"

#include "qysw/protocol/qt_io_device_endpoint.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace quu::test;
using namespace qysw::corble;

// A sequential device whose reads and writes the test scripts.
class ScriptedDevice : public QIODevice
{
public:
    // Opening Unbuffered keeps QIODevice from reading ahead into its own buffer, so incoming holds
    // exactly the bytes not yet taken.
    ScriptedDevice() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }
    // This includes the scripted bytes, so an empty incoming reads as nothing available.
    qint64 bytesAvailable() const override { return incoming.size() + QIODevice::bytesAvailable(); }

    void deliver(const QByteArray &bytes)
    {
        incoming += bytes;
        // Emitting readyRead lets tests check that the endpoint forwards the signal.
        emit readyRead();
    }

    QByteArray incoming;
    QByteArray written;
    qint64 acceptAtMost = -1; // -1: everything
    bool failReads = false;
    bool failWrites = false;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (failReads)
            return -1;
        // At most maxSize bytes are copied and then removed from incoming, so the next read
        // continues where this one stopped.
        const qint64 n = std::min<qint64>(maxSize, incoming.size());
        std::memcpy(data, incoming.constData(), static_cast<size_t>(n));
        incoming.remove(0, n);
        return n;
    }

    qint64 writeData(const char *data, qint64 size) override
    {
        if (failWrites)
            return -1;
        // With acceptAtMost 0 the write returns 0 bytes, which is not an error; only failWrites
        // returns -1.
        const qint64 n = acceptAtMost < 0 ? size : std::min(size, acceptAtMost);
        written.append(data, n);
        return n;
    }
};

class CountingFailureHandler : public QtIoDeviceEndpoint::IoFailureHandler
{
public:
    void onIoFailure() override { ++failures; }
    int failures = 0;
};

class QtIoDeviceEndpointTest : public ::testing::Test
{
protected:
    // clearOnFailure decides whether tx is emptied after a failed write or when there is no
    // device. The subclass below passes false.
    explicit QtIoDeviceEndpointTest(bool clearOnFailure = true)
        : endpoint(&handler, clearOnFailure)
    {
        endpoint.setDevice(device.get());
    }

    void TearDown() override { EXPECT_TRUE(notifier.reports.empty()) << "this endpoint reports through its handler"; }

    // device is declared first, so it exists when the constructor body attaches it. Tests may
    // reset it to make the device vanish under the endpoint.
    std::unique_ptr<ScriptedDevice> device = std::make_unique<ScriptedDevice>();
    // handler is declared before endpoint, so it is constructed first and destroyed after the
    // endpoint that points to it.
    CountingFailureHandler handler;
    QtIoDeviceEndpoint endpoint;
    RecordingNotifier notifier;
    StdVectorBuffer tx;
    StdVectorBuffer rx;
    // The spies connect to endpoint, so they must be declared after it.
    QSignalSpy received{&endpoint, &QtIoDeviceEndpoint::dataReceived};
    QSignalSpy written{&endpoint, &QtIoDeviceEndpoint::dataWritten};
};

TEST_F(QtIoDeviceEndpointTest, ReadSignalsTheWholeReceiveBuffer)
{
    appendBytes(rx, hex("AA"));
    endpoint.read(notifier, rx);
    EXPECT_EQ(received.count(), 0) << "nothing available, nothing read";

    device->deliver(QByteArray::fromHex("0102"));
    endpoint.read(notifier, rx);
    // The signal carries the whole rx contents: the earlier AA plus the new 01 02, not just the
    // new bytes.
    EXPECT_EQ(bufferBytes(rx), hex("AA 01 02"));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toByteArray(), QByteArray::fromHex("AA0102"));
}

TEST_F(QtIoDeviceEndpointTest, WriteConsumesAndSignalsExactlyWhatTheDeviceTook)
{
    appendBytes(tx, hex("01 02 03"));
    // The device takes two of the three bytes. tx keeps 03, and the signal carries exactly 01 02.
    device->acceptAtMost = 2;
    endpoint.write(notifier, tx);
    EXPECT_EQ(bufferBytes(tx), hex("03"));
    EXPECT_EQ(device->written, QByteArray::fromHex("0102"));
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written.at(0).at(0).toByteArray(), QByteArray::fromHex("0102"));

    device->acceptAtMost = 0;
    endpoint.write(notifier, tx);
    EXPECT_EQ(bufferBytes(tx), hex("03")) << "a device that takes nothing leaves tx alone";
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(handler.failures, 0);
}

TEST_F(QtIoDeviceEndpointTest, FailedReadGoesToTheHandler)
{
    device->deliver(QByteArray::fromHex("01"));
    device->failReads = true;
    endpoint.read(notifier, rx);
    EXPECT_EQ(handler.failures, 1);
    // A failed read leaves rx empty and emits no dataReceived.
    EXPECT_EQ(rx.size(), 0u);
    EXPECT_EQ(received.count(), 0);
}

TEST_F(QtIoDeviceEndpointTest, FailedWriteGoesToTheHandlerAndClearsTx)
{
    appendBytes(tx, hex("01 02"));
    device->failWrites = true;
    endpoint.write(notifier, tx);
    EXPECT_EQ(handler.failures, 1);
    // The default fixture clears tx after a failed write.
    EXPECT_EQ(tx.size(), 0u);
    EXPECT_EQ(written.count(), 0);
}

TEST_F(QtIoDeviceEndpointTest, ForwardsTheDevicesReadyRead)
{
    QSignalSpy readyRead(&endpoint, &QtIoDeviceEndpoint::readyRead);
    device->deliver(QByteArray::fromHex("01"));
    EXPECT_EQ(readyRead.count(), 1);
}

TEST_F(QtIoDeviceEndpointTest, DestroyedDeviceIsForgotten)
{
    // Destroying the device makes the endpoint report none. After that, a write drops the queued
    // bytes and a read adds nothing, and neither counts as a failure.
    device.reset();
    EXPECT_EQ(endpoint.device(), nullptr);
    appendBytes(tx, hex("01 02"));
    endpoint.write(notifier, tx);
    endpoint.read(notifier, rx);
    EXPECT_EQ(tx.size(), 0u) << "with no device, queued bytes are dropped";
    EXPECT_EQ(rx.size(), 0u);
    EXPECT_EQ(handler.failures, 0);
}

class QtIoDeviceEndpointKeepingTxTest : public QtIoDeviceEndpointTest
{
protected:
    QtIoDeviceEndpointKeepingTxTest()
        : QtIoDeviceEndpointTest(false)
    {
    }
};

// With clearOnFailure false, tx keeps its bytes through both the failed write and the write with
// no device.
TEST_F(QtIoDeviceEndpointKeepingTxTest, FailedWriteAndMissingDeviceKeepTx)
{
    appendBytes(tx, hex("01 02"));
    device->failWrites = true;
    endpoint.write(notifier, tx);
    EXPECT_EQ(handler.failures, 1);
    device.reset();
    endpoint.write(notifier, tx);
    EXPECT_EQ(bufferBytes(tx), hex("01 02"));
}

} // namespace
