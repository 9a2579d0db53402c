#pragma once

#include "core/detector_type.h"
#include "firmware/remote_firmware_locator.h"
#include "firmware/update_server_requests.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace fwup {

// Asks the companion product's update service whether it has firmware for one
// kind of system and hands out the segment downloader for what it offers.
class Pd2UpdateServerFirmwareLocator : public RemoteFirmwareLocator
{
    Q_OBJECT

public:
    // detectorName is the name by which the server knows the system type;
    // serverUrl gives scheme, host and port of the service (its path is
    // replaced by each request's).
    Pd2UpdateServerFirmwareLocator(DetectorType systemType, const QString &detectorName, const QUrl &serverUrl,
                                   const UpdateServerTimings &timings = {});

    // False for any other system type, and (with a warning) when the server URL
    // is neither https nor http to a loopback host. Otherwise the query is sent
    // and searchFinished follows once its reply, whatever it holds, arrives or
    // the transfer times out; a redirect that breaks the same rule ends the
    // query with the same warning, before the new target is contacted.
    bool searchForUpdates(const ISystemIdentity &identity) override;
    // A new downloader of the firmware the last valid reply offered, owned by
    // the caller; empty when the last reply offered nothing or was not valid.
    std::unique_ptr<FirmwareDownloader> createDownloader() override;

private slots:
    void onUpdateReplyFinished(QNetworkReply *reply);

private:
    DetectorType systemType_;
    QString detectorName_;
    QUrl serverUrl_;
    UpdateServerTimings timings_;
    QNetworkAccessManager network_;

    // What the last reply said; reset whenever a reply arrives.
    bool updateAvailable_ = false;
    int applicationSize_ = 0;
    int totalSegments_ = 0;
    Version detectorVersion_;
    Version podVersion_;
};

} // namespace fwup
