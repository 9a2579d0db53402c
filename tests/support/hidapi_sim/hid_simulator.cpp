/*
 * Replaces hidapi with a process-wide registry of simulated devices: the extern "C" hid_*
 * functions route every call through HidSimulatorAccess, a friend that reads and changes the
 * private state of HidSimulator and SimulatedHidDevice. A handle records its device and that
 * device's generation at open time; unplug raises the generation, so the handle stays dead even
 * after the device is plugged back. Writes are recorded and then passed to onOutputReport with no
 * lock held, so the device may queue input from inside it. Reads pop one queued input report and
 * never wait. Where both locks are held, the registry lock is taken before the device lock.
 */
#include "support/hidapi_sim/hid_simulator.h"

#include <hidapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>

// An open handle: which device it was opened to, and in which plug-in of it.
struct hid_device_
{
    // Owned jointly with the registry, so a device that reset() forgot still exists for the
    // handle's calls, which then return -1.
    std::shared_ptr<quu::test::SimulatedHidDevice> device;
    // The device's generation_ when the handle was opened; alive() compares it with the current
    // one.
    std::uint64_t generation = 0;
    // Set by hid_set_nonblocking; it only decides whether a read counts in blockingReads_, since
    // reads never wait.
    bool nonblocking = false;
    // Text that hid_error returns; a successful call leaves the last failure's text in place.
    std::wstring lastError = L"Success";
};

namespace quu::test {

SimulatedHidDevice::SimulatedHidDevice(HidDeviceDescription description)
    : description_(std::move(description))
{
}

SimulatedHidDevice::~SimulatedHidDevice() = default;

std::string SimulatedHidDevice::path() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return description_.path;
}

bool SimulatedHidDevice::isPlugged() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return plugged_;
}

void SimulatedHidDevice::onOutputReport(const HidReport &report)
{
    // The handler is copied under the lock and called unlocked, so it can call back into this
    // device (queueInputReport, setOutputReportHandler) without locking mutex_ twice.
    std::function<void(const HidReport &)> handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handler = handler_;
    }
    if (handler)
        handler(report);
}

void SimulatedHidDevice::setOutputReportHandler(std::function<void(const HidReport &)> handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

void SimulatedHidDevice::queueInputReport(HidReport report)
{
    std::lock_guard<std::mutex> lock(mutex_);
    input_.push_back(std::move(report));
}

std::size_t SimulatedHidDevice::pendingInputReports() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return input_.size();
}

std::vector<HidReport> SimulatedHidDevice::writtenReports() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

std::vector<HidReport> SimulatedHidDevice::takeWrittenReports()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HidReport> taken;
    // Swapping takes the reports and empties written_ in one locked step, so no concurrent write
    // falls between copying and clearing.
    taken.swap(written_);
    return taken;
}

void SimulatedHidDevice::failNextWrites(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces any remaining count instead of adding to it; zero or a negative count means no
    // failures.
    failWrites_ = count;
}

void SimulatedHidDevice::failNextReads(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failReads_ = count;
}

void SimulatedHidDevice::setWriteResult(std::optional<int> result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    writeResult_ = result;
}

int SimulatedHidDevice::blockingReads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return blockingReads_;
}

int SimulatedHidDevice::readCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return readCalls_;
}

// The hid_* functions reach the registry's internals through this.
struct HidSimulatorAccess
{
    // Example: opened at generation 2, the device is unplugged (3) and plugged back; plugged_ is
    // true again but 3 differs from 2, so the handle stays dead.
    static bool alive(const hid_device &handle)
    {
        // Caller holds the device's lock.
        return handle.device->plugged_ && handle.device->generation_ == handle.generation;
    }

    // The device lock is released before the registry lock is taken, so the two are never held
    // together here; only hid_close lowers openHandles_ again.
    static hid_device *open(const std::shared_ptr<SimulatedHidDevice> &device)
    {
        auto *handle = new hid_device;
        handle->device = device;
        {
            std::lock_guard<std::mutex> lock(device->mutex_);
            handle->generation = device->generation_;
        }
        HidSimulator &sim = HidSimulator::instance();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        ++sim.openHandles_;
        return handle;
    }

    static std::vector<std::shared_ptr<SimulatedHidDevice>> matching(std::uint16_t vendorId, std::uint16_t productId)
    {
        // hidapi treats an id of 0 as "any".
        HidSimulator &sim = HidSimulator::instance();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        std::vector<std::shared_ptr<SimulatedHidDevice>> found;
        for (const auto &device : sim.devices_) {
            std::lock_guard<std::mutex> deviceLock(device->mutex_);
            const HidDeviceDescription &d = device->description_;
            // Unplugged devices stay in devices_ so plugIn can bring them back, which is why
            // plugged_ is tested here.
            if (device->plugged_ && (vendorId == 0 || vendorId == d.vendorId) &&
                (productId == 0 || productId == d.productId))
                found.push_back(device);
        }
        return found;
    }

    enum class Counter { Open, OpenPath, Enumerate, Close };

    static void count(Counter which)
    {
        HidSimulator &sim = HidSimulator::instance();
        std::lock_guard<std::mutex> lock(sim.mutex_);
        switch (which) {
        case Counter::Open: ++sim.openCalls_; break;
        case Counter::OpenPath: ++sim.openPathCalls_; break;
        case Counter::Enumerate: ++sim.enumerateCalls_; break;
        case Counter::Close:
            // reset() zeroes the call counters but not openHandles_, so handles opened before a
            // reset still count until hid_close.
            ++sim.closeCalls_;
            --sim.openHandles_;
            break;
        }
    }

    static int write(hid_device *handle, const unsigned char *data, size_t length)
    {
        SimulatedHidDevice &device = *handle->device;
        HidReport report(data, data + length);
        int result = static_cast<int>(length);
        {
            std::lock_guard<std::mutex> lock(device.mutex_);
            if (!alive(*handle)) {
                handle->lastError = L"Simulated device is not connected";
                return -1;
            }
            // A scripted failure is used up only by a write that reached a plugged device, and the
            // failed report is neither recorded nor delivered.
            if (device.failWrites_ > 0) {
                --device.failWrites_;
                handle->lastError = L"Simulated write failure";
                return -1;
            }
            device.written_.push_back(report);
            // writeResult_ changes only the return value: a 65-byte write with a result of 10
            // returns 10, yet all 65 bytes are recorded and delivered.
            if (device.writeResult_)
                result = *device.writeResult_;
        }
        // Called after the lock is released, because the default onOutputReport locks the same
        // non-recursive mutex_ again.
        device.onOutputReport(report);
        return result;
    }

    static int read(hid_device *handle, unsigned char *data, size_t length)
    {
        SimulatedHidDevice &device = *handle->device;
        std::lock_guard<std::mutex> lock(device.mutex_);
        // Both counters rise before the alive and failure checks, so failed reads and reads that
        // find nothing are counted too.
        ++device.readCalls_;
        if (!handle->nonblocking)
            ++device.blockingReads_;
        if (!alive(*handle)) {
            handle->lastError = L"Simulated device is not connected";
            return -1;
        }
        if (device.failReads_ > 0) {
            --device.failReads_;
            handle->lastError = L"Simulated read failure";
            return -1;
        }
        // An empty queue returns 0 at once, whatever the handle's blocking mode.
        if (device.input_.empty())
            return 0;
        HidReport report = std::move(device.input_.front());
        device.input_.pop_front();
        // Each call takes one report whole: with a 16-byte buffer a 64-byte report returns 16 and
        // its last 48 bytes are dropped.
        const size_t n = std::min(length, report.size());
        if (n > 0)
            std::memcpy(data, report.data(), n);
        return static_cast<int>(n);
    }
};

HidSimulator &HidSimulator::instance()
{
    // A function-local static is built on first use, with thread-safe initialisation, once per
    // process.
    static HidSimulator simulator;
    return simulator;
}

void HidSimulator::reset()
{
    std::vector<std::shared_ptr<SimulatedHidDevice>> devices;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The list is swapped out under the registry lock, and the devices are unplugged after
        // that lock is released, since unplug needs only each device's own lock.
        devices.swap(devices_);
        openCalls_ = openPathCalls_ = enumerateCalls_ = closeCalls_ = 0;
    }
    for (const auto &device : devices)
        unplug(*device);
}

std::shared_ptr<SimulatedHidDevice> HidSimulator::plugIn(HidDeviceDescription description)
{
    auto device = std::make_shared<SimulatedHidDevice>(std::move(description));
    plugIn(device);
    return device;
}

void HidSimulator::plugIn(const std::shared_ptr<SimulatedHidDevice> &device)
{
    // Plugs the device in under the path it already has.
    plugIn(device, device->path());
}

void HidSimulator::plugIn(const std::shared_ptr<SimulatedHidDevice> &device, const std::string &newPath)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The device itself is skipped, so plugging it back under its own path succeeds; isPlugged()
    // and path() lock each other device while the registry lock is held, in the usual order.
    for (const auto &other : devices_) {
        if (other != device && other->isPlugged() && other->path() == newPath)
            throw std::logic_error("simulated HID path already in use: " + newPath);
    }
    {
        std::lock_guard<std::mutex> deviceLock(device->mutex_);
        device->description_.path = newPath;
        // generation_ is left alone, so handles opened before an unplug stay dead.
        device->plugged_ = true;
    }
    // A device being plugged back is already registered and is not added twice, so enumeration
    // lists it once.
    if (std::find(devices_.begin(), devices_.end(), device) == devices_.end())
        devices_.push_back(device);
}

void HidSimulator::unplug(SimulatedHidDevice &device)
{
    std::lock_guard<std::mutex> lock(device.mutex_);
    device.plugged_ = false;
    // Every unplug raises generation_ by one, which kills all handles opened so far; clearing
    // input_ means a later plug-in starts with no stale answers.
    ++device.generation_;
    device.input_.clear();
}

std::shared_ptr<SimulatedHidDevice> HidSimulator::find(const std::string &path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &device : devices_) {
        // Unplugged devices keep their last path, so only plugged ones may match.
        if (device->isPlugged() && device->path() == path)
            return device;
    }
    return nullptr;
}

int HidSimulator::openCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openCalls_;
}

int HidSimulator::openPathCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openPathCalls_;
}

int HidSimulator::enumerateCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return enumerateCalls_;
}

int HidSimulator::closeCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closeCalls_;
}

int HidSimulator::openHandles() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openHandles_;
}

} // namespace quu::test

// ---- The hidapi C functions ----

using quu::test::HidSimulator;
using quu::test::HidSimulatorAccess;

namespace {

wchar_t *copyWide(const std::wstring &text)
{
    // calloc zero-fills, so the copy ends with a terminator after text.size() characters, and
    // hid_free_enumeration can release it with free.
    auto *copy = static_cast<wchar_t *>(std::calloc(text.size() + 1, sizeof(wchar_t)));
    if (copy)
        std::wmemcpy(copy, text.c_str(), text.size());
    return copy;
}

// What hid_error returns when it is called without a handle.
const wchar_t *const kNoDevice = L"No simulated device";

} // namespace

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void)
{
    // There is nothing to set up: the registry is created on first use.
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_exit(void)
{
    return 0;
}

struct hid_device_info HID_API_EXPORT *HID_API_CALL hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    HidSimulatorAccess::count(HidSimulatorAccess::Counter::Enumerate);
    hid_device_info *first = nullptr;
    // Points at the last next field, so devices are appended in registry order without
    // special-casing the first one.
    hid_device_info **tail = &first;
    for (const auto &device : HidSimulatorAccess::matching(vendor_id, product_id)) {
        // description() hands out the fields without locking; the path is read again through the
        // locking path(), because plugIn may change it.
        const quu::test::HidDeviceDescription d = [&] {
            quu::test::HidDeviceDescription copy = device->description();
            copy.path = device->path();
            return copy;
        }();
        // Allocated with calloc and strdup to match the free calls in hid_free_enumeration; fields
        // not set here stay zero.
        auto *info = static_cast<hid_device_info *>(std::calloc(1, sizeof(hid_device_info)));
        info->path = strdup(d.path.c_str());
        info->vendor_id = d.vendorId;
        info->product_id = d.productId;
        info->serial_number = copyWide(d.serialNumber);
        info->manufacturer_string = copyWide(d.manufacturer);
        info->product_string = copyWide(d.product);
        info->interface_number = d.interfaceNumber;
        info->bus_type = HID_API_BUS_USB;
        *tail = info;
        tail = &info->next;
    }
    return first;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info *devs)
{
    while (devs) {
        hid_device_info *next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

HID_API_EXPORT hid_device *HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                 const wchar_t *serial_number)
{
    // Like hidapi: the first enumerated device whose ids are exactly the ones
    // asked for (0 and 0 find nothing; unlike hid_enumerate, 0 is no wildcard).
    HidSimulatorAccess::count(HidSimulatorAccess::Counter::Open);
    for (const auto &device : HidSimulatorAccess::matching(vendor_id, product_id)) {
        const quu::test::HidDeviceDescription &d = device->description();
        if (d.vendorId != vendor_id || d.productId != product_id)
            continue;
        // A null serial accepts any device; otherwise the wide strings must match exactly.
        if (serial_number && d.serialNumber != serial_number)
            continue;
        // Only the first match is opened, in the order the devices were first plugged in.
        return HidSimulatorAccess::open(device);
    }
    return nullptr;
}

HID_API_EXPORT hid_device *HID_API_CALL hid_open_path(const char *path)
{
    HidSimulatorAccess::count(HidSimulatorAccess::Counter::OpenPath);
    if (!path)
        return nullptr;
    // find returns only plugged devices, so opening a path fails with nullptr until a device is
    // plugged in under it.
    auto device = HidSimulator::instance().find(path);
    return device ? HidSimulatorAccess::open(device) : nullptr;
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device *dev, int nonblock)
{
    if (!dev)
        return -1;
    dev->nonblocking = nonblock != 0;
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device *dev, const unsigned char *data, size_t length)
{
    // A zero-length write is refused before the device sees it, so it records no report and uses
    // up no scripted failure.
    if (!dev || !data || length == 0)
        return -1;
    return HidSimulatorAccess::write(dev, data, length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device *dev, unsigned char *data, size_t length, int)
{
    // Never waits: a simulated device has either queued a report or has none.
    if (!dev || !data)
        return -1;
    return HidSimulatorAccess::read(dev, data, length);
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device *dev, unsigned char *data, size_t length)
{
    // hid_read_timeout ignores the timeout chosen here; the value only follows hidapi's convention
    // that -1 means blocking.
    return hid_read_timeout(dev, data, length, dev && dev->nonblocking ? 0 : -1);
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device *dev)
{
    // A null handle is neither counted nor closed; deleting a handle releases its share of the
    // device.
    if (!dev)
        return;
    HidSimulatorAccess::count(HidSimulatorAccess::Counter::Close);
    delete dev;
}

HID_API_EXPORT const wchar_t *HID_API_CALL hid_error(hid_device *dev)
{
    // The string belongs to the handle and lives until hid_close deletes it.
    return dev ? dev->lastError.c_str() : kNoDevice;
}

} // extern "C"
