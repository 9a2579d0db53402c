// The HID endpoint against the test build of hidapi: report layout, what is
// consumed, failures, and the reopen rules.

#include "transport_test_support.h"

#include "qysw/protocol/notification_codes.h"
#include "qysw/protocol/usb_hid_endpoint.h"

#include "support/hidapi_sim/hid_simulator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace quu::test;
using namespace qysw::corble;
using Endpoint64 = UsbHidEndpoint<64, 0>;

// Ids the simulated device is plugged in with in SetUp; makeEndpoint and makeClosedEndpoint pass
// them on, so a reopen by vendor and product id finds that device.
constexpr std::uint16_t kVendorId = 0x2B5D;
constexpr std::uint16_t kProductId = 0x1032;
// Number of endpoint calls skipped while the endpoint is closed; the tests expect the reopen
// attempt on call kReopenInterval + 1, here the 51st.
constexpr std::uint32_t kReopenInterval = 50;

// Each test starts with a reset simulator holding one device at "/dev/hidraw-sim0" and ends by
// checking that no simulated handle is left open.
class UsbHidEndpointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulator is a process-wide singleton, so reset discards devices, handles and
        // counters left behind by an earlier test.
        sim.reset();
        device = sim.plugIn({"/dev/hidraw-sim0", kVendorId, kProductId});
    }

    void TearDown() override
    {
        // The endpoint must be destroyed before the open-handle check, because destroying it is
        // what closes its handle.
        endpoint.reset();
        EXPECT_EQ(sim.openHandles(), 0) << "the endpoint closes what it opened";
        sim.reset();
    }

    // Opens the device by path as the factory does, then makes the endpoint.
    void makeEndpoint(std::uint16_t vendorId = kVendorId, std::uint16_t productId = kProductId,
                      std::uint32_t reopenInterval = kReopenInterval, bool clearOnFailure = true)
    {
        // Opened by path, as the factory does; the tests expect sim.openCalls() to stay 0 after
        // this, so only opens by id show up in that counter.
        hid_device *handle = hid_open_path("/dev/hidraw-sim0");
        ASSERT_NE(handle, nullptr);
        // Reads through this handle must not block; the tests check device->blockingReads() stays
        // 0.
        hid_set_nonblocking(handle, 1);
        // The endpoint takes over the handle; TearDown relies on the endpoint closing it.
        endpoint = std::make_unique<Endpoint64>(handle, clearOnFailure, reopenInterval, vendorId, productId);
    }

    void makeClosedEndpoint(std::uint16_t vendorId, std::uint16_t productId, bool clearOnFailure = true)
    {
        // A null handle makes the endpoint start closed, so its first successful open can only
        // come from a reopen by the given ids.
        endpoint = std::make_unique<Endpoint64>(nullptr, clearOnFailure, kReopenInterval, vendorId, productId);
    }

    // Counts only error reports in the ENDPOINT category with the failure code; other notices are
    // ignored.
    int endpointErrors() const
    {
        return countReports(notifier, true, Notifier::ENDPOINT, notification::kEndpointFailure);
    }

    // A reference to the shared singleton, so calls made by hidapi and by the test see the same
    // devices and counters.
    HidSimulator &sim = HidSimulator::instance();
    std::shared_ptr<SimulatedHidDevice> device;
    std::unique_ptr<Endpoint64> endpoint;
    RecordingNotifier notifier;
    StdVectorBuffer tx;
    StdVectorBuffer rx;
};

// Gives 1, 2, 3, ..., so data bytes can be told apart from the zero padding (the uint8_t cast
// wraps after 255).
Bytes counting(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    return bytes;
}

// A 65-byte output report: id 0, the data, zero padding.
HidReport report(const Bytes &data)
{
    // 65 bytes is one report id byte plus the 64 data bytes of Endpoint64; index 0 keeps id 0, the
    // data starts at index 1 and the rest stays zero.
    HidReport out(65, 0x00);
    std::copy(data.begin(), data.end(), out.begin() + 1);
    return out;
}

TEST_F(UsbHidEndpointTest, ShortWriteSendsOneFullZeroPaddedReport)
{
    makeEndpoint();
    appendBytes(tx, hex("0A 0B 0C"));
    endpoint->write(notifier, tx);
    EXPECT_EQ(device->writtenReports(), (std::vector<HidReport>{report(hex("0A 0B 0C"))}));
    EXPECT_EQ(tx.size(), 0u);
    EXPECT_TRUE(notifier.reports.empty());
}

// 150 bytes go out as 64, 64 and 22: after the first call 150 - 64 = 86 remain, after the third
// none, and a fourth call with an empty buffer writes no report.
TEST_F(UsbHidEndpointTest, LongWriteLeavesInOneReportPerCall)
{
    makeEndpoint();
    const Bytes data = counting(150);
    appendBytes(tx, data);
    endpoint->write(notifier, tx);
    EXPECT_EQ(tx.size(), 86u);
    endpoint->write(notifier, tx);
    endpoint->write(notifier, tx);
    EXPECT_EQ(tx.size(), 0u);
    endpoint->write(notifier, tx); // nothing left: no report
    EXPECT_EQ(device->writtenReports(),
              (std::vector<HidReport>{report(Bytes(data.begin(), data.begin() + 64)),
                                      report(Bytes(data.begin() + 64, data.begin() + 128)),
                                      report(Bytes(data.begin() + 128, data.end()))}));
}

// Any positive hid_write result makes the endpoint drop the 64 bytes it copied, so 100 bytes leave
// 36 for results 65 and 1; a result of 0 drops nothing and leaves all 100.
TEST_F(UsbHidEndpointTest, ConsumesWhatItCopiedWhateverHidWriteReports)
{
    makeEndpoint();
    struct Case
    {
        int writeResult;
        std::uint32_t left;
    };
    // hidapi counts the report id and padding; 0 means nothing went out.
    for (const Case c : {Case{65, 36}, Case{1, 36}, Case{0, 100}}) {
        SCOPED_TRACE(c.writeResult);
        // Each case starts again from a full 100 bytes.
        tx.clear();
        appendBytes(tx, counting(100));
        // The simulated hid_write returns this value instead of the real count.
        device->setWriteResult(c.writeResult);
        endpoint->write(notifier, tx);
        EXPECT_EQ(tx.size(), c.left);
    }
    EXPECT_TRUE(notifier.reports.empty());
}

// Each read takes one queued report and appends it after what rx already holds: "EE" plus 64 bytes
// gives 65; the 2-byte report is appended at its own length, not padded; a read with nothing
// queued adds nothing and reports nothing.
TEST_F(UsbHidEndpointTest, ReadAppendsOneReportAtATime)
{
    makeEndpoint();
    appendBytes(rx, hex("EE"));
    device->queueInputReport(counting(64));
    device->queueInputReport(hex("01 02"));
    endpoint->read(notifier, rx);
    EXPECT_EQ(rx.size(), 65u);
    endpoint->read(notifier, rx);
    endpoint->read(notifier, rx); // nothing queued
    EXPECT_EQ(bufferBytes(rx), concat({hex("EE"), counting(64), hex("01 02")}));
    EXPECT_EQ(device->blockingReads(), 0) << "reads never block";
    EXPECT_TRUE(notifier.reports.empty());
}

// With room for 63 bytes, less than one 64-byte report, the endpoint does not call the device at
// all, so the queued report waits; 64 free bytes are enough.
TEST_F(UsbHidEndpointTest, ReadNeedsRoomForAWholeReport)
{
    makeEndpoint();
    device->queueInputReport(counting(64));
    CappedBuffer small(63);
    endpoint->read(notifier, small);
    EXPECT_EQ(small.size(), 0u);
    EXPECT_EQ(device->readCalls(), 0);
    CappedBuffer exact(64);
    endpoint->read(notifier, exact);
    EXPECT_EQ(bufferBytes(exact), counting(64));
}

// A failed read reports one error, closes the endpoint and releases the handle.
TEST_F(UsbHidEndpointTest, FailedReadReportsOnceClosesAndStaysQuietUntilReopened)
{
    makeEndpoint();
    device->failNextReads(1);
    endpoint->read(notifier, rx);
    EXPECT_EQ(endpointErrors(), 1);
    EXPECT_FALSE(endpoint->isOpen());
    EXPECT_EQ(sim.openHandles(), 0);

    // 50 calls are skipped; the 51st reopens by vendor and product id and reads.
    device->queueInputReport(hex("42"));
    // While closed, these 50 calls neither open the device nor read from it.
    for (std::uint32_t call = 0; call < kReopenInterval; ++call)
        endpoint->read(notifier, rx);
    EXPECT_EQ(sim.openCalls(), 0);
    EXPECT_EQ(device->readCalls(), 1) << "only the failed read reached the device";
    // The 51st call reopens by id and reads in the same call.
    endpoint->read(notifier, rx);
    EXPECT_EQ(sim.openCalls(), 1);
    EXPECT_TRUE(endpoint->isOpen());
    EXPECT_EQ(bufferBytes(rx), hex("42"));
    EXPECT_EQ(endpointErrors(), 1);
    EXPECT_EQ(device->blockingReads(), 0) << "a reopened device is non-blocking too";
}

// After a failed write the endpoint is closed either way; only clearOnFailure decides whether the
// 3 pending bytes are dropped or kept.
TEST_F(UsbHidEndpointTest, FailedWriteReportsClearsAndCloses)
{
    for (const bool clearOnFailure : {true, false}) {
        SCOPED_TRACE(clearOnFailure);
        makeEndpoint(kVendorId, kProductId, kReopenInterval, clearOnFailure);
        // Reports from the previous pass would otherwise add to the error count.
        notifier.reports.clear();
        tx.clear();
        appendBytes(tx, hex("01 02 03"));
        device->failNextWrites(1);
        endpoint->write(notifier, tx);
        EXPECT_EQ(endpointErrors(), 1);
        EXPECT_FALSE(endpoint->isOpen());
        EXPECT_EQ(tx.size(), clearOnFailure ? 0u : 3u);
    }
}

// With clearOnFailure, a closed endpoint drops the pending bytes on each skipped call and reports
// nothing.
TEST_F(UsbHidEndpointTest, ClosedEndpointDropsTransmitBytesAndReopensOnThe51stCall)
{
    makeClosedEndpoint(kVendorId, kProductId);
    for (std::uint32_t call = 0; call < kReopenInterval; ++call) {
        appendBytes(tx, hex("01"));
        endpoint->write(notifier, tx);
        EXPECT_EQ(tx.size(), 0u);
    }
    EXPECT_EQ(sim.openCalls(), 0);
    EXPECT_TRUE(device->writtenReports().empty());

    // The write that reaches the 51st call reopens the device and sends this byte in the same
    // call.
    appendBytes(tx, hex("07"));
    endpoint->write(notifier, tx);
    EXPECT_EQ(sim.openCalls(), 1);
    EXPECT_EQ(device->writtenReports(), (std::vector<HidReport>{report(hex("07"))}))
        << "the write that reopened also sends";
    EXPECT_TRUE(notifier.reports.empty()) << "a missing device is not an error";
}

// Without clearOnFailure a closed endpoint leaves the transmit bytes in place.
TEST_F(UsbHidEndpointTest, ClosedEndpointKeepsTransmitBytesWithoutClearOnFailure)
{
    makeClosedEndpoint(kVendorId, kProductId, false);
    appendBytes(tx, hex("01 02"));
    endpoint->write(notifier, tx);
    EXPECT_EQ(tx.size(), 2u);
}

// With ids 0 and 0, or an interval of 0, the endpoint never tries to reopen in 200 write/read
// rounds, even though the matching device is plugged in; bytes are dropped because clearOnFailure
// is true.
TEST_F(UsbHidEndpointTest, NoReopenWithoutIdsOrInterval)
{
    // Ids 0 and 0 would make hidapi open whatever HID device it lists first.
    struct Case
    {
        const char *name;
        std::uint16_t vendorId;
        std::uint16_t productId;
        std::uint32_t interval;
    };
    const Case cases[] = {
        {"ids 0 and 0", 0, 0, kReopenInterval},
        {"interval 0", kVendorId, kProductId, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting per case starts openCalls from 0, so each case is checked on its own.
        sim.reset();
        device = sim.plugIn({"/dev/hidraw-sim0", kVendorId, kProductId});
        endpoint = std::make_unique<Endpoint64>(nullptr, true, c.interval, c.vendorId, c.productId);
        for (int call = 0; call < 200; ++call) {
            appendBytes(tx, hex("01"));
            endpoint->write(notifier, tx);
            endpoint->read(notifier, rx);
        }
        EXPECT_EQ(sim.openCalls(), 0);
        EXPECT_FALSE(endpoint->isOpen());
        EXPECT_TRUE(device->writtenReports().empty());
        EXPECT_EQ(tx.size(), 0u);
    }
}

// Unplugging makes the next write fail: one error, and the two bytes are dropped under the default
// clearOnFailure.
TEST_F(UsbHidEndpointTest, DeviceThatVanishesIsFoundAgainUnderANewPath)
{
    makeEndpoint();
    sim.unplug(*device);
    appendBytes(tx, hex("01 02"));
    endpoint->write(notifier, tx);
    EXPECT_EQ(endpointErrors(), 1);
    EXPECT_EQ(tx.size(), 0u);

    // While it is away, reopen attempts find nothing.
    for (std::uint32_t call = 0; call <= kReopenInterval; ++call)
        endpoint->read(notifier, rx);
    // Calls 0 to 50 inclusive are 51 calls, which include exactly one reopen attempt; it finds no
    // device.
    EXPECT_EQ(sim.openCalls(), 1);
    EXPECT_FALSE(endpoint->isOpen());

    // The device comes back under a new path; the reopen goes by vendor and product id, so the
    // path change does not matter, and the next 51 calls make a second attempt that opens it and
    // reads 0x55.
    sim.plugIn(device, "/dev/hidraw-sim1");
    device->queueInputReport(hex("55"));
    for (std::uint32_t call = 0; call <= kReopenInterval; ++call)
        endpoint->read(notifier, rx);
    EXPECT_EQ(sim.openCalls(), 2);
    EXPECT_TRUE(endpoint->isOpen());
    EXPECT_EQ(bufferBytes(rx), hex("55"));
    // Failed reopen attempts add no error reports.
    EXPECT_EQ(endpointErrors(), 1);
}

} // namespace
