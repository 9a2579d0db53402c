#pragma once

#include "device/locate/detector_locator.h"

#include <QString>

#include <cstdint>

namespace fwup {

// Names one configured TCP device as "TCP_CLIENT::<address>::<port>",
// whether or not it is reachable.
class TcpDetectorLocator : public DetectorLocator
{
public:
    TcpDetectorLocator(QString address, std::uint16_t port);
    ~TcpDetectorLocator() override;

    // Always one location; an empty or malformed address is only logged.
    QStringList locate() override;

private:
    QString address_;
    std::uint16_t port_;
};

} // namespace fwup
