/*
 * Builds the update server's GET requests and judges where they may go and how much they may bring
 * back. Verdicts reached while a reply runs are left as dynamic properties on the QNetworkReply,
 * and refusedRedirect and rejectOversizedReply read them once it finishes. This needs the manager
 * set up by configureUpdateServerAccess and each reply passed to guardRedirects.
 */
#include "firmware/update_server_requests.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace fwup {

namespace {

// Sent as the callback parameter; the server wraps its JSON in a call of this name, which
// unwrapUpdateServerReply strips.
const QString kCallbackName = QStringLiteral("x");
// Marks a reply aborted for its size.
const char *const kOversizedProperty = "quuOversized";
// Holds the redirect target a reply was aborted for.
const char *const kRefusedRedirectProperty = "quuRefusedRedirect";

QNetworkRequest requestFor(const QUrl &server, const QString &path, const QUrlQuery &query,
                           const UpdateServerTimings &timings)
{
    QUrl url = server;
    url.setPath(path);
    url.setQuery(query);
    url.setFragment(QString());
    QNetworkRequest request(url);
    request.setTransferTimeout(timings.transferTimeoutMs);
    return request;
}

} // namespace

bool isAllowedUpdateServerUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

bool isAllowedUpdateServerRedirect(const QUrl &from, const QUrl &to)
{
    // Only https to http counts as a downgrade; http to https is judged by the target alone.
    const bool downgrade = from.scheme().toLower() == QLatin1String("https") &&
                           to.scheme().toLower() == QLatin1String("http");
    return !downgrade && isAllowedUpdateServerUrl(to);
}

QNetworkRequest updateQueryRequest(const QUrl &server, const QString &detectorName,
                                   const UpdateServerTimings &timings)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("callback"), kCallbackName);
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("getdetver"));
    query.addQueryItem(QStringLiteral("detectorname"), detectorName);
    query.addQueryItem(QStringLiteral("detsoftver"), QStringLiteral("0.0.0"));
    query.addQueryItem(QStringLiteral("podsoftver"), QStringLiteral("0.0.0"));
    return requestFor(server, QStringLiteral("/update"), query, timings);
}

QNetworkRequest segmentRequest(const QUrl &server, const QString &detectorName, const Version &detectorVersion,
                               const Version &podVersion, int segment, const UpdateServerTimings &timings)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("callback"), kCallbackName);
    query.addQueryItem(QStringLiteral("detectorname"), detectorName);
    query.addQueryItem(QStringLiteral("detsoftver"), versionToString(detectorVersion));
    query.addQueryItem(QStringLiteral("podsoftver"), versionToString(podVersion));
    query.addQueryItem(QStringLiteral("segnum"), QString::number(segment));
    return requestFor(server, QStringLiteral("/detcode"), query, timings);
}

void configureUpdateServerAccess(QNetworkAccessManager &manager)
{
    // With this policy Qt emits redirected and waits for redirectAllowed before it follows a hop.
    manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

void guardRedirects(QNetworkReply &reply)
{
    QNetworkReply *const guarded = &reply;
    // The reply's own URL already names the target when the signal comes, so
    // the hop's origin is remembered here.
    QObject::connect(guarded, &QNetworkReply::redirected, guarded,
                     [guarded, from = reply.url()](const QUrl &target) mutable {
                         if (isAllowedUpdateServerRedirect(from, target)) {
                             from = target;
                             emit guarded->redirectAllowed();
                             return;
                         }
                         // Marked before the abort, so the mark is in place by the time the reply
                         // reports its end.
                         guarded->setProperty(kRefusedRedirectProperty, target);
                         guarded->abort();
                     });
}

QUrl refusedRedirect(const QNetworkReply &reply)
{
    return reply.property(kRefusedRedirectProperty).toUrl();
}

bool abortOversizedReply(QNetworkReply &reply, qint64 bytesReceived, qint64 bytesTotal)
{
    // bytesTotal is -1 when no length is announced, and only the received count matters then; an
    // announced 3000000 exceeds the 1973332 limit and aborts at the first progress signal.
    if (bytesReceived <= kMaxReplyBytes && bytesTotal <= kMaxReplyBytes)
        return false;
    reply.setProperty(kOversizedProperty, true);
    reply.abort();
    return true;
}

bool rejectOversizedReply(QNetworkReply &reply)
{
    if (!reply.property(kOversizedProperty).toBool() && reply.bytesAvailable() <= kMaxReplyBytes)
        return false;
    qWarning() << "Update server reply from" << reply.url().toDisplayString() << "exceeds" << kMaxReplyBytes
               << "bytes; abandoned";
    return true;
}

} // namespace fwup
