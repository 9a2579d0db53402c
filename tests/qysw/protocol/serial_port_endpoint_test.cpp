// The serial endpoint over a pseudo-terminal: bytes both ways, a write that
// cannot leave, and a closed port.

#include "transport_test_support.h"

#include "qysw/protocol/notification_codes.h"
#include "qysw/protocol/serial_port_endpoint.h"

#include "support/process_events_until.h"
#include "support/links/pseudo_terminal_pair.h"

#include <gtest/gtest.h>

namespace {

using namespace quu::test;
using namespace qysw::corble;

constexpr int kIoTimeoutMs = 5000;

class SerialPortEndpointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pseudo-terminal supplies a real tty path; if it could not be created, the test stops
        // here.
        ASSERT_TRUE(line.isValid()) << line.errorText().toStdString();
        // Opened as its factory does: the port name, read-write, default line settings.
        endpoint.port().setPortName(line.portPath());
        ASSERT_TRUE(endpoint.port().open(QIODevice::ReadWrite)) << endpoint.port().errorString().toStdString();
    }

    int endpointErrors() const
    {
        // Only error reports in the ENDPOINT category with code kEndpointFailure are counted.
        return countReports(notifier, true, Notifier::ENDPOINT, notification::kEndpointFailure);
    }

    PseudoTerminalPair line;
    fwup::SerialPortEndpoint endpoint;
    RecordingNotifier notifier;
    StdVectorBuffer tx;
    StdVectorBuffer rx;
};

TEST_F(SerialPortEndpointTest, WriteSendsAndConsumesTheBytes)
{
    // The data includes 00, 0A, 0D, 7E and FF, and the comparison below checks that each one
    // arrives unchanged.
    const Bytes data = hex("10 02 00 7E FF 00 0A 0D");
    appendBytes(tx, data);
    endpoint.write(notifier, tx);
    EXPECT_EQ(tx.size(), 0u);
    EXPECT_EQ(line.readExactly(static_cast<int>(data.size()), kIoTimeoutMs), toQByteArray(data));
    EXPECT_TRUE(notifier.reports.empty());
}

TEST_F(SerialPortEndpointTest, ReadAppendsWhatArrived)
{
    appendBytes(rx, hex("AA"));
    endpoint.read(notifier, rx); // nothing yet
    EXPECT_EQ(rx.size(), 1u);

    ASSERT_TRUE(line.send(toQByteArray(hex("01 00 02 03"))));
    // The test waits until all four bytes are readable so that one read collects them.
    ASSERT_TRUE(processEventsUntil([&] { return endpoint.port().bytesAvailable() >= 4; }, kIoTimeoutMs));
    endpoint.read(notifier, rx);
    EXPECT_EQ(bufferBytes(rx), hex("AA 01 00 02 03"));
    EXPECT_TRUE(notifier.reports.empty());
}

TEST_F(SerialPortEndpointTest, WriteThatCannotLeaveReportsClosesAndKeepsTheBytesUntilTheNextWrite)
{
    // With output suspended the write cannot leave. It reports one error, closes the port and
    // leaves all three bytes in tx.
    ASSERT_TRUE(line.suspendOutput());
    appendBytes(tx, hex("01 02 03"));
    endpoint.write(notifier, tx);
    EXPECT_EQ(endpointErrors(), 1);
    EXPECT_FALSE(endpoint.port().isOpen());
    EXPECT_EQ(tx.size(), 3u);

    // The second write hits the now-closed port.
    endpoint.write(notifier, tx);
    EXPECT_EQ(tx.size(), 0u) << "a closed port drops what is queued";
    EXPECT_EQ(endpointErrors(), 1) << "and reports nothing";
}

TEST_F(SerialPortEndpointTest, ClosedPortDropsWritesSilentlyAndReadsNothing)
{
    endpoint.port().close();
    // Bytes sent to a closed port are never read into rx.
    ASSERT_TRUE(line.send(toQByteArray(hex("01 02"))));
    appendBytes(tx, hex("01 02 03"));
    endpoint.write(notifier, tx);
    endpoint.read(notifier, rx);
    EXPECT_EQ(tx.size(), 0u);
    EXPECT_EQ(rx.size(), 0u);
    EXPECT_TRUE(notifier.reports.empty());
}

} // namespace
