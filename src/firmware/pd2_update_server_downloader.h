#pragma once

#include "firmware/firmware_downloader.h"
#include "firmware/update_server_requests.h"

#include <QFile>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace fwup {

// Fetches the firmware the update service offered, segment by segment (1 to the
// total, one request at a time), into the output file, checking that each reply
// carries the segment and the system asked for.
class Pd2UpdateServerDownloader : public FirmwareDownloader
{
    Q_OBJECT

public:
    // The versions are sent with every segment request and offered by the
    // getters; applicationSize is the number of firmware bytes in all
    // totalSegments segments together.
    Pd2UpdateServerDownloader(const Version &detectorVersion, const Version &podVersion, const QUrl &serverUrl,
                              const QString &detectorName, int totalSegments, int applicationSize,
                              QObject *parent = nullptr, const UpdateServerTimings &timings = {});
    // Abandons a request still in flight; no signal follows.
    ~Pd2UpdateServerDownloader() override;

    Version detectorVersion() const override { return detectorVersion_; }
    // Always 0.0.0: the service offers no third component.
    Version thirdComponentVersion() const override { return Version(); }
    Version podVersion() const override { return podVersion_; }
    // Bytes all segment replies are expected to carry: the Base64 text of the
    // firmware plus an allowance per segment.
    int expectedDownloadSize() const override;

    // Call once. finished follows in every case: true once every segment is
    // written; false (a warning says why) when the file cannot be opened, the
    // server URL or a redirect is not allowed, a request fails, times out or
    // grows beyond kMaxReplyBytes, a reply is not the segment asked for, or the
    // file would grow beyond the offered size plus one segment. A failed
    // download leaves what was written on disk.
    void startDownload() override;

private:
    void requestSegment(int segment);
    void onSegmentReplyFinished(QNetworkReply *reply);
    void onSegmentProgress(qint64 bytesReceived, qint64 bytesTotal);
    // Reports a failure that happened before any request, after a short delay.
    void failLater();
    void finish(bool success);

    Version detectorVersion_;
    Version podVersion_;
    QUrl serverUrl_;
    QString detectorName_;
    int totalSegments_;
    int applicationSize_;
    UpdateServerTimings timings_;
    QFile output_;
    QNetworkAccessManager *network_;
    QNetworkReply *currentReply_ = nullptr;
    int currentSegment_ = 0;
};

} // namespace fwup
