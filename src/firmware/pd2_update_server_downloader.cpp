/*
 * Downloads a firmware image from the update server one numbered segment at a time into the output
 * file. startDownload checks the server address, opens the file and asks for segment 1. Each
 * finished reply is checked in turn: redirect, size, network error, JSON shape, segment number and
 * detector name, and a cap on total file size. The reply is then written and the next segment
 * requested, until totalSegments_ is reached. currentReply_ is the one shared marker of the live
 * reply: handlers of any other reply return at once. finish clears it, closes the file and emits
 * finished a single time.
 */
#include "firmware/pd2_update_server_downloader.h"

#include "firmware/update_server_json.h"

#include <QDebug>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace fwup {

namespace {

// A server message in the "request" member that starts with this text means the asked-for segment
// does not exist.
const QString kRefusalPrefix = QStringLiteral("Segment number requested is not valid ");

// Logs a member of a segment reply that could not be read; true when it was read.
bool reportSegmentMember(const QString &name, JsonFieldStatus status)
{
    return reportReplyMember("Download segment response does not contain", "Download segment response's", name,
                             status);
}

// The server's figures are outside input: a product of them must not overflow
// the int it is reported in.
int toIntClamped(double value)
{
    // Casting an out-of-range double to int is undefined, so values are clamped first: 3e9 becomes
    // 2147483647.
    return static_cast<int>(
        std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Said of the configured server, and of any redirect away from the rule.
void warnRefusedServer(const QUrl &url)
{
    qWarning() << "Not downloading firmware: the update server must be reached over https, not"
               << url.toDisplayString();
}

} // namespace

Pd2UpdateServerDownloader::Pd2UpdateServerDownloader(const Version &detectorVersion, const Version &podVersion,
                                                     const QUrl &serverUrl, const QString &detectorName,
                                                     int totalSegments, int applicationSize, QObject *parent,
                                                     const UpdateServerTimings &timings)
    : FirmwareDownloader(parent), detectorVersion_(detectorVersion), podVersion_(podVersion), serverUrl_(serverUrl),
      detectorName_(detectorName), totalSegments_(totalSegments), applicationSize_(applicationSize),
      timings_(timings), network_(new QNetworkAccessManager(this))
{
    configureUpdateServerAccess(*network_);
}

Pd2UpdateServerDownloader::~Pd2UpdateServerDownloader()
{
    // The reply's handlers use this object's members: cut them before the
    // manager takes the reply down with it.
    if (currentReply_)
        currentReply_->disconnect();
    // Deleting the manager here takes its replies down while output_ and the other members still
    // exist; as a QObject child it would only go after they were destroyed.
    delete network_;
}

int Pd2UpdateServerDownloader::expectedDownloadSize() const
{
    // Each segment reply carries the detector name and about 1024 bytes besides the data, and the
    // data is base64, hence 4/3. With a 4-character name, 10 segments and 30000 bytes: 1028*10 +
    // 40000 = 50280.
    const double perSegment = double(detectorName_.size()) + 1024.0;
    return toIntClamped(perSegment * totalSegments_ + double(applicationSize_) * 4.0 / 3.0);
}

void Pd2UpdateServerDownloader::startDownload()
{
    if (!isAllowedUpdateServerUrl(serverUrl_)) {
        warnRefusedServer(serverUrl_);
        // The failure is reported through the timer, so finished never fires inside startDownload
        // itself.
        failLater();
        return;
    }
    // A file left open by an earlier start is closed before it is reopened and truncated.
    if (output_.isOpen())
        output_.close();
    output_.setFileName(outputPath());
    // Unbuffered, so that a full disk shows in the write of the segment and is
    // never found only when the finished file is closed.
    if (!output_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        qWarning() << "Failed to open" << outputPath() << "for writing download to:" << output_.errorString();
        failLater();
        return;
    }
    // Segments are numbered from 1 up to totalSegments_.
    requestSegment(1);
}

// Every failure before the first request goes through here, so callers always get finished
// asynchronously.
void Pd2UpdateServerDownloader::failLater()
{
    // In this object's context: a downloader destroyed within the delay reports nothing.
    QTimer::singleShot(timings_.failureReportDelayMs, this, [this] { emit finished(false); });
}

void Pd2UpdateServerDownloader::requestSegment(int segment)
{
    const QNetworkRequest request =
        segmentRequest(serverUrl_, detectorName_, detectorVersion_, podVersion_, segment, timings_);
    // A still-live earlier reply is only scheduled for deletion; once currentReply_ moves on, its
    // handlers ignore it.
    if (currentReply_) {
        qWarning() << "Old network reply is still active before downloading next segment";
        currentReply_->deleteLater();
    }
    currentSegment_ = segment;
    currentReply_ = network_->get(request);
    // A null reply ends the download at once with failure.
    if (!currentReply_) {
        qWarning() << "Failed to start get of segment" << segment;
        finish(false);
        return;
    }
    QNetworkReply *reply = currentReply_;
    guardRedirects(*reply);
    // With the reply as context, the handler dies with the reply. Progress from a replaced reply,
    // or from one abortOversizedReply stops, is not reported.
    connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply](qint64 received, qint64 total) {
        if (reply != currentReply_ || abortOversizedReply(*reply, received, total))
            return;
        onSegmentProgress(received, total);
    });
    connect(reply, &QNetworkReply::finished, reply, [this, reply] { onSegmentReplyFinished(reply); });
}

void Pd2UpdateServerDownloader::onSegmentReplyFinished(QNetworkReply *reply)
{
    // A reply that is no longer current, e.g. one replaced or finished off by finish, is ignored.
    if (reply != currentReply_)
        return;
    // Deletion is deferred, so the reply can still be read for the rest of this call.
    reply->deleteLater();
    const int segment = currentSegment_;

    if (const QUrl refused = refusedRedirect(*reply); !refused.isEmpty()) {
        warnRefusedServer(refused);
        finish(false);
        return;
    }
    if (rejectOversizedReply(*reply)) {
        finish(false);
        return;
    }
    // Network errors are checked only after redirect and size checks, so those failures get their
    // own messages.
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "Failed to download segment" << segment << "-" << reply->errorString();
        finish(false);
        return;
    }

    const QByteArray body = reply->readAll();
    QString parseError;
    const QJsonObject object = unwrapUpdateServerReply(body, &parseError).object();
    // An empty parse error is the only sign the body is usable.
    bool usable = parseError.isEmpty();
    if (!usable)
        qDebug() << "Error parsing segment download response JSON:" << parseError;

    bool refused = false;
    int receivedNumber = 0;
    QString receivedName;
    QByteArray data;
    // A "request" member replaces segment data. Only the refusal text is understood; any other
    // text makes the reply unusable.
    if (usable && object.contains(QStringLiteral("request"))) {
        QString request;
        readJsonText(object, QStringLiteral("request"), &request);
        refused = request.startsWith(kRefusalPrefix);
        if (!refused) {
            qWarning() << "Unexpected response from the server";
            usable = false;
        }
    } else if (usable) {
        // All three are read, so that each missing or malformed one is logged.
        const QString numberKey = QStringLiteral("segmentNumber");
        const QString nameKey = QStringLiteral("detectorName");
        const QString segmentKey = QStringLiteral("segment");
        const bool numberRead = reportSegmentMember(numberKey, readJsonInt(object, numberKey, &receivedNumber));
        const bool nameRead = reportSegmentMember(nameKey, readJsonText(object, nameKey, &receivedName));
        const bool dataRead = reportSegmentMember(segmentKey, readJsonBase64(object, segmentKey, &data));
        usable = numberRead && nameRead && dataRead;
    }

    if (!usable) {
        qWarning() << "Unhandleable segment respose encountered";
        finish(false);
        return;
    }
    if (refused) {
        qWarning() << "Requested segment" << segment << "of" << totalSegments_ << "but server says it doesn't exist";
        finish(false);
        return;
    }
    // Asking for segment 3 and getting 4 fails the whole download rather than writing data out of
    // order.
    if (receivedNumber != segment) {
        qWarning() << "We requested segment" << segment << "but the server gave us segment" << receivedNumber;
        finish(false);
        return;
    }
    if (receivedName != detectorName_) {
        qWarning() << "We requested a segment for" << detectorName_ << "but got a segment for" << receivedName;
        finish(false);
        return;
    }

    qDebug() << "segment" << segment << "has" << body.size() << "bytes of response which is " << data.size()
             << "bytes of actual FW data";
    // The server chose the segment count and sizes: the file may not outgrow
    // the size it announced by more than one segment.
    const qint64 maxFileBytes = qint64(std::max(applicationSize_, 0)) + kSegmentPayloadBytes;
    if (output_.size() + data.size() > maxFileBytes) {
        qWarning().noquote()
            << QStringLiteral("Download abandoned at segment %1: the file would outgrow the offered %2 bytes")
                   .arg(segment)
                   .arg(applicationSize_);
        finish(false);
        return;
    }
    const qint64 written = output_.write(data);
    // A short write fails, and so does a zero-byte write, which means an empty segment also ends
    // the download.
    if (written <= 0 || written != data.size()) {
        qWarning() << "Failed to write download segment to file:" << output_.errorString();
        finish(false);
        return;
    }
    if (segment < totalSegments_) {
        // Cleared first, so that requestSegment does not take this reply for a leftover and warn
        // about it or delete it again.
        currentReply_ = nullptr;
        requestSegment(segment + 1);
        return;
    }
    // Only reached after segment totalSegments_ has been written.
    qInfo() << "Finished writing download to" << output_.fileName();
    finish(true);
}

void Pd2UpdateServerDownloader::onSegmentProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    const int n = currentSegment_;
    const double received = double(bytesReceived);
    double expected = 0;
    double percent = 0;
    // Progress is weighted by payload size. Suppose kSegmentPayloadBytes were 1000 and the size
    // 2500: segments 1 and 2 then count 0.4 each and segment 3 counts 0.2. Halfway through segment
    // 3 gives 100*(2*0.4 + 0.5*0.2) = 90.
    if (applicationSize_ > 0) {
        const double size = applicationSize_;
        const double fullShare = kSegmentPayloadBytes / size;
        const int remainder = applicationSize_ % kSegmentPayloadBytes;
        const int lastSegmentBytes = remainder == 0 ? kSegmentPayloadBytes : remainder;
        // A reply size given by the server wins. Otherwise a full segment's reply is estimated as
        // kExpectedSegmentReplyBytes, and the last one as its base64 size.
        if (bytesTotal > 0)
            expected = double(bytesTotal);
        else if (n < totalSegments_)
            expected = kExpectedSegmentReplyBytes;
        else
            expected = double(qint64(lastSegmentBytes) * 4 / 3);
        const double share = n == totalSegments_ ? lastSegmentBytes / size : fullShare;
        percent = 100.0 * ((n - 1) * fullShare + (received / expected) * share);
    } else {
        // No size offered: each segment counts the same.
        expected = bytesTotal > 0 ? double(bytesTotal) : double(kExpectedSegmentReplyBytes);
        // With 4 segments, halfway through segment 2 gives 100*(1 + 0.5)/4 = 37.5, shown as 37.
        // The max guards against a zero count.
        percent = 100.0 * ((n - 1) + received / expected) / std::max(totalSegments_, 1);
    }
    // Estimates can overshoot, so the shown value is kept within 0 to 100.
    const int shown = int(std::clamp(percent, 0.0, 100.0));
    qDebug() << "Download" << shown << "% complete, on segment" << n << "which is" << qint64(received * 100 / expected)
             << "% complete";
    emit downloadProgress(shown);
}

void Pd2UpdateServerDownloader::finish(bool success)
{
    // Clearing the current reply makes any late signal from it return early, so finished is
    // emitted only once per download.
    currentReply_ = nullptr;
    output_.close();
    emit finished(success);
}

} // namespace fwup
