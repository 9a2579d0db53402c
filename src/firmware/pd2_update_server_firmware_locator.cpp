/*
 * Sends one update query per search through a network manager the locator owns, and handles every
 * reply in onUpdateReplyFinished, which the manager's finished signal reaches. The reply handler
 * first clears the remembered offer. It then stops at a refused redirect, an oversized reply or a
 * network error, and otherwise parses all five members and checks them before storing any.
 * searchFinished is emitted on every path through the handler. createDownloader builds a segment
 * downloader from the stored offer, but only while that offer says an update is available.
 */
#include "firmware/pd2_update_server_firmware_locator.h"

#include "firmware/pd2_update_server_downloader.h"
#include "firmware/update_server_json.h"

#include <QDebug>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkReply>

namespace fwup {

namespace {

// Said of the configured server, and of any redirect away from the rule.
void warnRefusedServer(const QUrl &url)
{
    qWarning() << "Not searching for updates: the update server must be reached over https, not"
               << url.toDisplayString();
}

} // namespace

Pd2UpdateServerFirmwareLocator::Pd2UpdateServerFirmwareLocator(DetectorType systemType, const QString &detectorName,
                                                               const QUrl &serverUrl,
                                                               const UpdateServerTimings &timings)
    : systemType_(systemType), detectorName_(detectorName), serverUrl_(serverUrl), timings_(timings)
{
    // Applied before the manager makes any request, so every query of this locator goes through
    // the configured manager.
    configureUpdateServerAccess(network_);
    // One connection on the manager covers every reply, so each query's reply reaches
    // onUpdateReplyFinished whichever search sent it.
    connect(&network_, &QNetworkAccessManager::finished, this,
            &Pd2UpdateServerFirmwareLocator::onUpdateReplyFinished);
}

bool Pd2UpdateServerFirmwareLocator::searchForUpdates(const ISystemIdentity &identity)
{
    // A system of another type is not handled here, so no request is sent and no signal follows.
    if (identity.detectorType() != systemType_)
        return false;
    // Checked before the request is made, so a refused server is never contacted.
    if (!isAllowedUpdateServerUrl(serverUrl_)) {
        warnRefusedServer(serverUrl_);
        return false;
    }
    QNetworkReply *reply = network_.get(updateQueryRequest(serverUrl_, detectorName_, timings_));
    guardRedirects(*reply);
    // The reply itself is the connection's context, so the connection ends when the reply is
    // deleted; the reply's size is checked at every progress step.
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply](qint64 received, qint64 total) { abortOversizedReply(*reply, received, total); });
    return true;
}

void Pd2UpdateServerFirmwareLocator::onUpdateReplyFinished(QNetworkReply *reply)
{
    // deleteLater rather than delete, because the reply is still read below and is still being
    // delivered by the signal.
    reply->deleteLater();
    // Cleared before any check, so an early return leaves createDownloader returning nothing
    // rather than an earlier offer.
    updateAvailable_ = false;
    applicationSize_ = 0;
    totalSegments_ = 0;
    detectorVersion_ = Version();
    podVersion_ = Version();

    if (const QUrl refused = refusedRedirect(*reply); !refused.isEmpty()) {
        warnRefusedServer(refused);
        emit searchFinished();
        return;
    }
    if (rejectOversizedReply(*reply)) {
        emit searchFinished();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "Failed to check for latest version" << reply->errorString();
        emit searchFinished();
        return;
    }

    QString parseError;
    const QJsonDocument document = unwrapUpdateServerReply(reply->readAll(), &parseError);
    // A parse error does not return here: the members are still read, so each problem is logged as
    // well.
    bool valid = parseError.isEmpty();
    if (!valid)
        qDebug() << "Error parsing update query response JSON:" << parseError;

    // An invalid document, or one that is not an object, gives an empty object, and every member
    // is then reported missing.
    const QJsonObject object = document.object();
    bool update = false;
    int applicationSize = 0;
    int totalSegments = 0;
    Version detectorVersion;
    Version podVersion;
    // Every member is read, so that each missing or malformed one is logged.
    const QString updateKey = QStringLiteral("update");
    const QString sizeKey = QStringLiteral("appsize");
    const QString segmentsKey = QStringLiteral("totalsegments");
    const bool updateRead = reportUpdateQueryMember(updateKey, readJsonBool(object, updateKey, &update));
    const bool sizeRead = reportUpdateQueryMember(sizeKey, readJsonInt(object, sizeKey, &applicationSize));
    const bool segmentsRead = reportUpdateQueryMember(segmentsKey, readJsonInt(object, segmentsKey, &totalSegments));
    const bool detectorRead = readJsonVersion(object, QStringLiteral("detver"), &detectorVersion);
    const bool podRead = readJsonVersion(object, QStringLiteral("podver"), &podVersion);
    // A single failed member rejects the whole reply, and the cleared offer stays in place.
    valid = valid && updateRead && sizeRead && segmentsRead && detectorRead && podRead;

    if (!valid) {
        qWarning() << "Failed to parse server response for latest version";
        emit searchFinished();
        return;
    }

    // Stored only after every member was read; with update false the sizes and versions are kept,
    // but createDownloader still returns nothing.
    updateAvailable_ = update;
    applicationSize_ = applicationSize;
    totalSegments_ = totalSegments;
    detectorVersion_ = detectorVersion;
    podVersion_ = podVersion;
    if (updateAvailable_) {
        // Decimal megabytes: 2500000 bytes gives 2.5.
        const double megabytes = applicationSize_ / 1000000.0;
        qInfo().noquote()
            << QStringLiteral("There is an update available for %1: det %2, pod %3. It is %4 bytes (%5 MB)")
                   .arg(detectorName_, versionToString(detectorVersion_), versionToString(podVersion_),
                        QString::number(applicationSize_),
                        QString::number(megabytes, 'g', QLocale::FloatingPointShortest));
    } else {
        qDebug() << "Server indicates no update available for" << detectorName_;
    }
    emit searchFinished();
}

std::unique_ptr<FirmwareDownloader> Pd2UpdateServerFirmwareLocator::createDownloader()
{
    // There is nothing to download unless the last valid reply offered an update.
    if (!updateAvailable_)
        return nullptr;
    // No Qt parent is given, so the caller's unique_ptr alone owns the downloader.
    return std::make_unique<Pd2UpdateServerDownloader>(detectorVersion_, podVersion_, serverUrl_, detectorName_,
                                                       totalSegments_, applicationSize_, nullptr, timings_);
}

} // namespace fwup
