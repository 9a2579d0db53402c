#pragma once

#include "core/product_type.h"
#include "device/link/corble_connection.h"
#include "qysw/protocol/control_centre.h"

#include <QString>

#include <memory>

namespace fwup {

// The device side shared by the legacy device sequences (the settings-record
// storer and the bootloader file putter): the connection to where the device
// is now, with the sequence's control centre attached while it is held, and
// the meaning of the product type the device reports, which tells its
// bootloader from its application.
class LegacyDeviceLink
{
public:
    // What a reported product type says is running.
    enum class Image { BOOTLOADER, APPLICATION, OTHER };

    LegacyDeviceLink(std::shared_ptr<qysw::corble::ControlCentre> controlCentre,
                     qysw::corble::ProductTypeId bootloaderProductType,
                     qysw::corble::ProductTypeId applicationProductType);
    // Drops the connection.
    ~LegacyDeviceLink();

    LegacyDeviceLink(const LegacyDeviceLink &) = delete;
    LegacyDeviceLink &operator=(const LegacyDeviceLink &) = delete;

    // Takes `location` as the device's location and connects there (dropping
    // any connection held). False, with the debug message "Failed to
    // establish connection to" and the location, when no connection can be
    // built for it.
    bool connectTo(const QString &location);
    // Detaches the control centre and drops the connection, if one is held.
    void drop();
    // One pass of traffic, if a connection is held.
    void pump();
    bool isConnected() const { return connection_ != nullptr; }

    // The location given to the last connectTo, or set here (a device found
    // again without being connected to).
    const QString &location() const { return location_; }
    void setLocation(const QString &location) { location_ = location; }

    // The bootloader's type is tested first, so with both types equal the
    // device counts as in its bootloader. Another type logs the debug message
    // "Invalid product type reported" and the type's name.
    Image classify(qysw::corble::ProductTypeId productType) const;

    qysw::corble::ProductTypeId bootloaderProductType() const { return bootloaderProductType_; }
    qysw::corble::ProductTypeId applicationProductType() const { return applicationProductType_; }

private:
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    qysw::corble::ProductTypeId bootloaderProductType_;
    qysw::corble::ProductTypeId applicationProductType_;
    QString location_;
    std::shared_ptr<CorbleConnection> connection_;
};

} // namespace fwup
