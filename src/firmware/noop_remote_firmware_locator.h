#pragma once

#include "core/detector_type.h"
#include "firmware/remote_firmware_locator.h"

namespace fwup {

// A remote locator that searches for one system type, finds nothing and ends
// its search after a fixed delay.
class NoopRemoteFirmwareLocator : public RemoteFirmwareLocator
{
    Q_OBJECT

public:
    NoopRemoteFirmwareLocator(DetectorType systemType, int delayMs);

    // False for any other system type; otherwise searchFinished follows after
    // the delay.
    bool searchForUpdates(const ISystemIdentity &identity) override;
    // Always empty.
    std::unique_ptr<FirmwareDownloader> createDownloader() override;

private:
    DetectorType systemType_;
    int delayMs_;
};

} // namespace fwup
