#pragma once

#include "core/version.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <QtGlobal>

class QNetworkAccessManager;
class QNetworkReply;

namespace fwup {

// Patience of the update-server client; tests shorten them.
struct UpdateServerTimings
{
    // A request that transfers nothing for this long is abandoned as failed.
    int transferTimeoutMs = 30000;
    // A download that cannot start reports its failure after this delay.
    int failureReportDelayMs = 10;
};

// Firmware bytes the server puts into one segment.
constexpr int kSegmentPayloadBytes = 740000;
// Bytes of one segment reply when the server does not announce its length: the
// Base64 text of a full segment.
constexpr int kExpectedSegmentReplyBytes = 986666;
// Any reply larger than this is abandoned: the server's own figures do not
// bound what we keep in memory.
constexpr qint64 kMaxReplyBytes = 2 * qint64(kExpectedSegmentReplyBytes);

// Whether the update server may be reached at url: https, or plain http only to
// a loopback host (a local test server). Anything else could hand firmware and
// offers to whoever sits on the network path.
bool isAllowedUpdateServerUrl(const QUrl &url);

// Whether a redirect from one URL to the next may be followed: the target must
// pass isAllowedUpdateServerUrl, and a hop from https never leads to plain http.
bool isAllowedUpdateServerRedirect(const QUrl &from, const QUrl &to);

// The search for the newest firmware of detectorName: GET "/update" on the
// server, reporting 0.0.0 for both installed versions.
QNetworkRequest updateQueryRequest(const QUrl &server, const QString &detectorName,
                                   const UpdateServerTimings &timings);

// The request of segment number segment (counted from 1) of the firmware offered
// with those versions: GET "/detcode" on the server.
QNetworkRequest segmentRequest(const QUrl &server, const QString &detectorName, const Version &detectorVersion,
                               const Version &podVersion, int segment, const UpdateServerTimings &timings);

// Every redirect waits for a verdict: each reply of the manager must be given
// to guardRedirects, or a redirect stalls it until its transfer times out.
void configureUpdateServerAccess(QNetworkAccessManager &manager);

// Follows each redirect of reply only when isAllowedUpdateServerRedirect
// accepts the hop, so that no hop leaves the rule the first request had to
// pass. A refused hop is never contacted: the reply is aborted and marked, and
// refusedRedirect names the hop when it finishes.
void guardRedirects(QNetworkReply &reply);

// The redirect target that guardRedirects refused for reply; empty when none
// was refused. A reply with a refused hop must not be read.
QUrl refusedRedirect(const QNetworkReply &reply);

// Called with a reply's download progress: a reply that has grown, or announces
// to grow, beyond kMaxReplyBytes is aborted and marked, so that
// rejectOversizedReply turns it down when it finishes. True when it aborted.
bool abortOversizedReply(QNetworkReply &reply, qint64 bytesReceived, qint64 bytesTotal);

// Called when a reply finished: true, with a warning, when it was aborted for
// its size or holds more than kMaxReplyBytes (a reply that arrives in one piece
// may finish before an abort takes hold). The reply must then not be read.
bool rejectOversizedReply(QNetworkReply &reply);

} // namespace fwup
