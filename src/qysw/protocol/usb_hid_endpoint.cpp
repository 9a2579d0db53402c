/*
 * Implements the HID endpoint's writes and reads over hidapi and calls ensureOpen before each one,
 * which may reopen a closed device. A write copies up to one report's worth of transmit bytes into
 * a kept report buffer whose first byte stays the report id. A read prepares room for a whole
 * report in rx and commits what hidapi returns. A failed call reports an endpoint error and closes
 * the device.
 */
#include "qysw/protocol/usb_hid_endpoint.h"

#include "qysw/protocol/notification_codes.h"

#include <algorithm>
#include <cstring>

namespace qysw::corble {

template <std::uint32_t ReportSize, std::uint8_t ReportId>
UsbHidEndpoint<ReportSize, ReportId>::UsbHidEndpoint(hid_device *device, bool clearOnFailure,
                                                     std::uint32_t reopenInterval, std::uint16_t vendorId,
                                                     std::uint16_t productId)
    : device_(device)
    , clearOnFailure_(clearOnFailure)
    , reopenInterval_(reopenInterval)
    , vendorId_(vendorId)
    , productId_(productId)
{
    std::memset(report_, 0, sizeof report_);
    report_[0] = ReportId;
}

template <std::uint32_t ReportSize, std::uint8_t ReportId>
UsbHidEndpoint<ReportSize, ReportId>::~UsbHidEndpoint()
{
    closeDevice();
}

template <std::uint32_t ReportSize, std::uint8_t ReportId>
void UsbHidEndpoint<ReportSize, ReportId>::write(Notifier &notifier, Buffer &tx)
{
    if (!ensureOpen()) {
        if (clearOnFailure_)
            tx.clear();
        return;
    }
    const std::uint32_t pending = tx.size();
    if (pending == 0)
        return;

    // Every write is a full report: devices expect fixed-size reports, so the
    // unused tail is zero padding.
    const std::uint32_t copied = std::min(pending, ReportSize);
    std::memcpy(report_ + 1, tx.data(), copied);
    // With 10 pending bytes and 64-byte reports, bytes 1..10 carry data and bytes 11..64 are
    // zeroed, so nothing of an earlier report is sent again.
    std::memset(report_ + 1 + copied, 0, ReportSize - copied);

    // A result of 0 consumes nothing, so the bytes stay in tx for the next write.
    const int result = hid_write(device_, report_, kOutputReportBytes);
    if (result < 0) {
        notifier.notifyError(Notifier::ENDPOINT, notification::kEndpointFailure);
        if (clearOnFailure_)
            tx.clear();
        closeDevice();
    } else if (result > 0) {
        // hidapi counts the report id and padding; what left is what was copied.
        tx.consume(notifier, copied);
    }
}

template <std::uint32_t ReportSize, std::uint8_t ReportId>
void UsbHidEndpoint<ReportSize, ReportId>::read(Notifier &notifier, Buffer &rx)
{
    if (!ensureOpen())
        return;
    // Reading into less than a whole report would cut it short.
    if (rx.freeSpace() < ReportSize)
        return;
    unsigned char *target = rx.prepare(notifier, ReportSize);
    const int result = hid_read(device_, target, ReportSize);
    if (result < 0) {
        notifier.notifyError(Notifier::ENDPOINT, notification::kEndpointFailure);
        closeDevice();
    } else if (result > 0) {
        rx.commit(notifier, static_cast<std::uint32_t>(result));
    }
}

template <std::uint32_t ReportSize, std::uint8_t ReportId>
bool UsbHidEndpoint<ReportSize, ReportId>::ensureOpen()
{
    if (device_)
        return true;
    if (reopenInterval_ == 0 || (vendorId_ == 0 && productId_ == 0))
        return false;
    // With reopenInterval 3, calls 1 to 3 count up to 3 and return false. Call 4 tries hid_open
    // and restarts the count, so an attempt is made every fourth call.
    if (reopenCounter_ + 1 <= reopenInterval_) {
        ++reopenCounter_;
        return false;
    }
    reopenCounter_ = 0;
    device_ = hid_open(vendorId_, productId_, nullptr);
    if (!device_)
        return false;
    // Non-blocking, so a read with no report pending returns 0 at once and commits nothing.
    hid_set_nonblocking(device_, 1);
    return true;
}

template <std::uint32_t ReportSize, std::uint8_t ReportId>
void UsbHidEndpoint<ReportSize, ReportId>::closeDevice()
{
    if (device_)
        hid_close(device_);
    device_ = nullptr;
}

// Explicit instantiation for 64-byte reports with id 0, matching the extern declaration in the
// header.
template class UsbHidEndpoint<64, 0>;

} // namespace qysw::corble
