#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Test build of hidapi: the hid_* functions of this library act on a registry
// of simulated devices instead of the operating system's HID devices. Every
// test executable links it in place of the real hidapi; the program never does.
//
// Typical use:
//   auto &hid = quu::test::HidSimulator::instance();
//   hid.reset();
//   auto dev = hid.plugIn({"/dev/hidraw7", 0x2B5D, 0x1032});
//   dev->setOutputReportHandler([&](const HidReport &r) { dev->queueInputReport(answer(r)); });
//   ... code under test calls hid_open_path("/dev/hidraw7"), hid_write, hid_read ...
//   hid.unplug(*dev);           // reads and writes on open handles now return -1
//   hid.plugIn(dev, "/dev/hidraw8");   // comes back, possibly under a new path
//
// A simulated accessory plugs in by subclassing SimulatedHidDevice (override
// onOutputReport) or by installing an output-report handler, and answers by
// queueing input reports. Calls never block: a read with nothing queued returns 0
// whatever the timeout or blocking mode.

namespace quu::test {

// Bytes of one report as they crossed the hidapi boundary.
using HidReport = std::vector<std::uint8_t>;

// What enumeration reports for a device.
struct HidDeviceDescription
{
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::wstring serialNumber;
    std::wstring manufacturer = L"Simulated";
    std::wstring product = L"Simulated HID device";
    int interfaceNumber = 0;
};

// One simulated device: records what the host writes, hands out queued input
// reports, and can be told to fail single calls.
class SimulatedHidDevice
{
public:
    explicit SimulatedHidDevice(HidDeviceDescription description);
    virtual ~SimulatedHidDevice();

    SimulatedHidDevice(const SimulatedHidDevice &) = delete;
    SimulatedHidDevice &operator=(const SimulatedHidDevice &) = delete;

    const HidDeviceDescription &description() const { return description_; }
    std::string path() const;
    bool isPlugged() const;

    // Called for every output report the host writes, with the full report as
    // passed to hid_write (byte 0 is the report id). The default records nothing
    // beyond writtenReports() and calls the handler if one is set. Runs outside
    // the simulator's lock, so it may queue input reports or even unplug.
    virtual void onOutputReport(const HidReport &report);
    void setOutputReportHandler(std::function<void(const HidReport &)> handler);

    // Input reports are read in order; each hid_read returns one report, cut to
    // the caller's length (like hidraw, a report-id-0 device delivers data only).
    void queueInputReport(HidReport report);
    std::size_t pendingInputReports() const;

    // Every output report written so far, oldest first, and forgetting them.
    std::vector<HidReport> writtenReports() const;
    std::vector<HidReport> takeWrittenReports();

    // Scripting single calls: the next `count` writes (reads) return -1 without
    // unplugging the device; writeResult, when set, is what every successful
    // hid_write returns instead of the report length (0 or a short count).
    void failNextWrites(int count);
    void failNextReads(int count);
    void setWriteResult(std::optional<int> result);

    // hid_read/hid_read_timeout calls made on a handle still in blocking mode.
    int blockingReads() const;
    // hid_read/hid_read_timeout calls on any handle of this device.
    int readCalls() const;

private:
    friend class HidSimulator;
    friend struct HidSimulatorAccess;

    mutable std::mutex mutex_;
    HidDeviceDescription description_;
    bool plugged_ = false;
    std::uint64_t generation_ = 0; // increases on every unplug; older handles are dead
    std::deque<HidReport> input_;
    std::vector<HidReport> written_;
    std::function<void(const HidReport &)> handler_;
    int failWrites_ = 0;
    int failReads_ = 0;
    std::optional<int> writeResult_;
    int blockingReads_ = 0;
    int readCalls_ = 0;
};

// The registry behind the hid_* functions. One per process.
class HidSimulator
{
public:
    static HidSimulator &instance();

    // Unplugs and forgets every device and zeroes the call counters. Handles still
    // open stay valid objects (hid_close frees them) but every call on them fails.
    void reset();

    // Adds a new device, listed by enumeration from now on. Its path must not be
    // in use by another plugged device.
    std::shared_ptr<SimulatedHidDevice> plugIn(HidDeviceDescription description);
    // Adds a device made by the test (for example a simulated accessory).
    void plugIn(const std::shared_ptr<SimulatedHidDevice> &device);
    // Brings an unplugged device back, under its old path or a new one. Handles
    // opened before it vanished stay dead, as with a real re-enumerated device.
    void plugIn(const std::shared_ptr<SimulatedHidDevice> &device, const std::string &newPath);

    // The device vanishes: enumeration no longer lists it and every read or write
    // on a handle opened to it returns -1. Queued input reports are dropped.
    void unplug(SimulatedHidDevice &device);

    std::shared_ptr<SimulatedHidDevice> find(const std::string &path) const;

    // Call counters since the last reset.
    int openCalls() const;       // hid_open (by vendor and product id)
    int openPathCalls() const;   // hid_open_path
    int enumerateCalls() const;
    int closeCalls() const;
    int openHandles() const;     // handles opened and not yet closed

private:
    HidSimulator() = default;
    friend struct HidSimulatorAccess;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SimulatedHidDevice>> devices_;
    int openCalls_ = 0;
    int openPathCalls_ = 0;
    int enumerateCalls_ = 0;
    int closeCalls_ = 0;
    int openHandles_ = 0;
};

} // namespace quu::test
