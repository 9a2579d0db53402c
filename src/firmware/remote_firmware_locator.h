#pragma once

#include "core/system_identity.h"
#include "firmware/firmware_downloader.h"

#include <QObject>

#include <memory>

namespace fwup {

// Asks a server whether newer firmware exists for a system, and hands out the
// downloader for what it found.
class RemoteFirmwareLocator : public QObject
{
    Q_OBJECT

public:
    explicit RemoteFirmwareLocator(QObject *parent = nullptr);
    ~RemoteFirmwareLocator() override;

    // True when a search for that system was started (searchFinished follows
    // once); false when this locator does not handle the system.
    virtual bool searchForUpdates(const ISystemIdentity &identity) = 0;

    // The downloader for the firmware the finished search found, owned by the
    // caller; empty when it found nothing.
    virtual std::unique_ptr<FirmwareDownloader> createDownloader() = 0;

signals:
    void searchFinished();
};

} // namespace fwup
