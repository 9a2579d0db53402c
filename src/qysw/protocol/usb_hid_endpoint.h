#pragma once

#include "qysw/protocol/endpoint.h"

#include <hidapi.h>

#include <cstdint>

namespace qysw::corble {

// Endpoint over a USB HID device through hidapi: every write sends one full
// output report, every read takes at most one input report. A device that
// fails is closed and, if asked for, reopened by vendor and product id every
// reopenInterval + 1 calls.
template <std::uint32_t ReportSize, std::uint8_t ReportId>
class UsbHidEndpoint : public Endpoint
{
public:
    static constexpr std::uint32_t kReportSizeBytes = ReportSize;
    // Output reports carry the report id in front of the data.
    static constexpr std::uint32_t kOutputReportBytes = ReportSize + 1;

    // Takes ownership of `device` (an open, non-blocking hidapi handle, or null
    // for an endpoint that starts closed). clearOnFailure: drop transmit bytes
    // while the device is missing or after a failed write. reopenInterval: calls
    // to skip between two reopen attempts, 0 for never. A vendor and product id
    // both 0 never reopen either: no device carries them, so hid_open could
    // only fail, and the endpoint does not ask.
    UsbHidEndpoint(hid_device *device, bool clearOnFailure, std::uint32_t reopenInterval, std::uint16_t vendorId,
                   std::uint16_t productId);
    ~UsbHidEndpoint() override;

    UsbHidEndpoint(const UsbHidEndpoint &) = delete;
    UsbHidEndpoint &operator=(const UsbHidEndpoint &) = delete;

    // Sends min(size, ReportSize) bytes of tx as one zero-padded report and
    // consumes the bytes copied. A failed write reports (ENDPOINT, 5) and closes
    // the device.
    void write(Notifier &notifier, Buffer &tx) override;

    // Appends at most one input report to rx, and only when rx has room for a
    // whole one. A failed read reports (ENDPOINT, 5) and closes the device.
    void read(Notifier &notifier, Buffer &rx) override;

    bool isOpen() const { return device_ != nullptr; }

private:
    // Returns true when a device is open, attempting a reopen when it is due.
    bool ensureOpen();
    void closeDevice();

    hid_device *device_;
    bool clearOnFailure_;
    unsigned char report_[kOutputReportBytes];
    std::uint32_t reopenInterval_;
    std::uint32_t reopenCounter_ = 0;
    std::uint16_t vendorId_;
    std::uint16_t productId_;
};

extern template class UsbHidEndpoint<64, 0>;

} // namespace qysw::corble
