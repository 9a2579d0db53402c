/*
 * Carries frames as JSON lines for a service that reaches devices by UUID. encode wraps each
 * outgoing frame in a sendFrameToDevice request, preceded once by a connectToDevice request.
 * decode splits incoming bytes into lines, checks replies to the connect request and turns rxFrame
 * notifications for this device into received frames. The two directions share the request counter
 * and the connect state with its request id. decode also keeps how far the held bytes have been
 * searched for a line end.
 */
#include "device/link/qlp3p_api_codec.h"

#include "qysw/protocol/notification_codes.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>

#include <cstring>

namespace fwup {

using qysw::corble::Buffer;
using qysw::corble::FramePortal;
using qysw::corble::Notifier;

namespace {

constexpr char kLineEnd = '\n';

// A braced, lower-case UUID, as the service expects it.
QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithBraces);
}

QUuid readUuid(const QJsonValue &value)
{
    return QUuid::fromString(value.toString());
}

} // namespace

QLP3PAPICodec::QLP3PAPICodec(const QUuid &device)
{
    state_.device = device;
}

QLP3PAPICodec::~QLP3PAPICodec() = default;

std::uint32_t QLP3PAPICodec::nextRequestId()
{
    qDebug() << "nextRequestId() before: " << state_.requestCounter;
    // The counter is incremented first, so state_.requestCounter always equals the id last handed
    // out.
    return ++state_.requestCounter;
}

void QLP3PAPICodec::writeRequest(Notifier &notifier, const QString &name, const QJsonObject &parameters,
                                 Buffer &output)
{
    // Each call takes a new id whether or not the line is then written; with no room for it,
    // nothing is committed.
    const QJsonObject request{{QStringLiteral("id"), static_cast<qint64>(nextRequestId())},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("parameters"), parameters}};
    // QJsonObject keeps its members sorted, so they are written alphabetically.
    QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("request"), request}}).toJson(QJsonDocument::Compact);
    line.append(kLineEnd);

    const auto size = static_cast<std::uint32_t>(line.size());
    unsigned char *target = qysw::corble::notification::prepareOutput(notifier, output, size);
    if (!target)
        return;
    std::memcpy(target, line.constData(), size);
    output.commit(notifier, size);
    qDebug() << "Wrote request line:" << line.trimmed();
}

void QLP3PAPICodec::encode(Notifier &notifier, std::uint8_t frameType, const Buffer &payload, Buffer &output)
{
    const QString device = uuidText(state_.device);
    // The connect request goes out only before the first frame, and the state moves on before
    // writing; frames do not wait for its reply. Example: with the counter at 0, the first encode
    // writes request 1 (connectToDevice) and request 2 (sendFrameToDevice) into the same output.
    if (state_.connectState == CONNECT_NOT_SENT) {
        state_.connectState = CONNECT_AWAITED;
        writeRequest(notifier, QStringLiteral("connectToDevice"), QJsonObject{{QStringLiteral("uuid"), device}},
                     output);
        // Read right after writeRequest, the counter holds the connect request's own id, which
        // checkConnectResponse later matches.
        state_.connectRequestId = state_.requestCounter;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(payload.data()), static_cast<qsizetype>(payload.size()));
    writeRequest(notifier, QStringLiteral("sendFrameToDevice"),
                 QJsonObject{{QStringLiteral("frameType"), static_cast<int>(frameType)},
                             {QStringLiteral("payload"), QString::fromLatin1(bytes.toBase64())},
                             {QStringLiteral("uuid"), device}},
                 output);
}

void QLP3PAPICodec::decode(Notifier &notifier, Buffer &input, Buffer &lineStore, FramePortal &portal)
{
    const std::uint32_t incoming = input.size();
    if (incoming > 0) {
        // Appended first, so that a line split over several reads is joined in lineStore.
        if (!qysw::corble::notification::appendToFrame(notifier, lineStore, input.data(), incoming)) {
            notifier.notifyError(Notifier::CODEC, kErrorLineStoreRefused);
            return;
        }
    }
    // The scan offset only means something for the held bytes; if lineStore was emptied or shrunk
    // elsewhere, the search starts over.
    if (state_.scannedBytes > lineStore.size())
        state_.scannedBytes = 0;

    for (;;) {
        const auto *begin = reinterpret_cast<const char *>(lineStore.data());
        const std::uint32_t held = lineStore.size();
        // Searching from scannedBytes skips bytes already known to hold no newline. Example: with
        // 40 bytes held and scanned, when 10 more arrive, only bytes 40 to 49 are searched.
        const void *found = held > state_.scannedBytes
                                ? std::memchr(begin + state_.scannedBytes, kLineEnd, held - state_.scannedBytes)
                                : nullptr;
        if (!found) {
            state_.scannedBytes = held;
            break;
        }
        const auto lineLength = static_cast<std::uint32_t>(static_cast<const char *>(found) - begin);
        const QByteArray line(begin, static_cast<qsizetype>(lineLength));
        lineStore.consume(notifier, lineLength + 1);
        state_.scannedBytes = 0;

        if (state_.discardingLine) {
            // The tail of a line already dropped for its length.
            state_.discardingLine = false;
            continue;
        }
        // A complete line longer than the limit is dropped whole and reported; the lines after it
        // are still read.
        if (lineLength > kMaxLineBytes) {
            qDebug() << "Dropped an over-long line of" << lineLength << "bytes";
            notifier.notifyError(Notifier::CODEC, kErrorLineStoreRefused);
            continue;
        }
        handleLine(notifier, line, portal);
    }

    // An unfinished line may not grow without bound: drop what is held and
    // the rest of that line up to its "\n".
    if (lineStore.size() > kMaxLineBytes) {
        qDebug() << "Dropped an over-long line of more than" << kMaxLineBytes << "bytes";
        notifier.notifyError(Notifier::CODEC, kErrorLineStoreRefused);
        lineStore.clear();
        state_.scannedBytes = 0;
        // The next newline found then ends the dropped line, and the bytes before it are thrown
        // away by the discardingLine check above.
        state_.discardingLine = true;
    }
}

void QLP3PAPICodec::handleLine(Notifier &notifier, const QByteArray &line, FramePortal &portal)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    // Anything but a JSON object, such as an array or a truncated line, is reported and skipped.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qDebug() << "Received command not valid JSON: " << line;
        notifier.notifyError(Notifier::CODEC, kErrorUnusableLine);
        return;
    }
    const QJsonObject message = document.object();

    // Every line is offered as the connect reply until one matches. checkConnectResponse leaves
    // the state awaited on any mismatch, so lines that are not the reply change nothing.
    if (state_.connectState == CONNECT_AWAITED)
        checkConnectResponse(message);

    const QJsonValue response = message.value(QLatin1String("response"));
    if (response.isObject()) {
        const QJsonObject body = response.toObject();
        // The id is compared only with the latest one, so a reply to an earlier frame request is
        // logged as unexpected; the line is handled further either way.
        if (body.value(QLatin1String("name")).toString() == QLatin1String("sendFrameToDevice")
            && body.value(QLatin1String("requestId")).toInteger(-1) != state_.requestCounter)
            qDebug() << "Unexpected response requestId.";
    }

    // A response line reaches here too and is only logged as not a notification.
    handleNotification(notifier, message, line, portal);
}

void QLP3PAPICodec::checkConnectResponse(const QJsonObject &message)
{
    const QJsonValue responseValue = message.value(QLatin1String("response"));
    if (!responseValue.isObject()) {
        qDebug() << "Not a response object.";
        return;
    }
    const QJsonObject response = responseValue.toObject();
    const QJsonValue name = response.value(QLatin1String("name"));
    if (!name.isString()) {
        qDebug() << "Response lacks a name.";
        return;
    }
    if (name.toString() != QLatin1String("connectToDevice")) {
        qDebug() << "Not a known request name: " << name.toString();
        return;
    }
    // The answer must be to our connect request, whose id was remembered when
    // it was sent (frame requests sent since then have later ids).
    const qint64 requestId = response.value(QLatin1String("requestId")).toInteger(-1);
    if (requestId != state_.connectRequestId) {
        qDebug() << "Response not for expected request ID " << requestId << ", expected: "
                 << state_.connectRequestId;
        return;
    }
    const QJsonValue device = response.value(QLatin1String("deviceUuid"));
    if (!device.isString()) {
        qDebug() << "Response lacks a deviceUuid.";
        return;
    }
    if (readUuid(device) != state_.device) {
        qDebug() << "Device UUID does not match expected value.";
        return;
    }
    const QJsonValue resultCode = response.value(QLatin1String("resultCode"));
    if (!resultCode.isDouble()) {
        qDebug() << "Response lacks a resultCode";
        return;
    }
    // Only here does the state leave CONNECT_AWAITED. A refusal is final, since no later line is
    // checked once refused and encode sends no second connect request.
    if (resultCode.toInteger() == 0) {
        state_.connectState = CONNECTED;
    } else {
        qDebug() << "Response resultCode is non-zero: " << resultCode.toInteger();
        state_.connectState = CONNECT_REFUSED;
    }
}

void QLP3PAPICodec::handleNotification(Notifier &notifier, const QJsonObject &message, const QByteArray &line,
                                       FramePortal &portal)
{
    const QJsonValue notificationValue = message.value(QLatin1String("notification"));
    if (!notificationValue.isObject()) {
        qDebug() << "Not a notification: " << line;
        return;
    }
    const QJsonObject notification = notificationValue.toObject();
    if (notification.value(QLatin1String("name")).toString() != QLatin1String("rxFrame")) {
        qDebug() << "Unexpected notification:" << line;
        return;
    }
    // A notification without the members of a frame is unusable.
    const auto unusable = [&](const char *what) {
        notifier.notifyError(Notifier::CODEC, kErrorUnusableLine);
        qDebug() << what << line;
    };
    const QJsonValue device = notification.value(QLatin1String("deviceUuid"));
    if (!device.isString())
        return unusable("No uuid string provided: ");
    const QJsonValue frameValue = notification.value(QLatin1String("frame"));
    if (!frameValue.isObject())
        return unusable("No frame object provided: ");
    const QJsonObject frame = frameValue.toObject();
    const QJsonValue frameType = frame.value(QLatin1String("frameType"));
    if (!frameType.isDouble())
        return unusable("No frametype provided: ");
    const QJsonValue payloadValue = frame.value(QLatin1String("payload"));
    if (!payloadValue.isString())
        return unusable("No payload string provided: ");
    // The UUID is checked after the shape, so a well-formed frame for another device is only
    // logged, with no error raised.
    if (readUuid(device) != state_.device) {
        qDebug() << "Device UUID mis-match: " << line;
        return;
    }
    const QString payloadText = payloadValue.toString();
    const QByteArray payload = QByteArray::fromBase64(payloadText.toLatin1());
    // QByteArray::fromBase64 has no error result, so an empty decode from non-empty text marks bad
    // base64. An empty text gives an empty frame, which is passed on.
    if (payloadText.isEmpty() != payload.isEmpty()) {
        qDebug() << "Malformed frame - no payload";
        notifier.notifyError(Notifier::CODEC, kErrorUnusableLine);
        return;
    }
    qDebug() << "Passing to inbound frame portal: " << line << "payloadSize: " << payload.size();
    // Frame types travel as numbers; only the low eight bits are the type.
    const auto type = static_cast<std::uint8_t>(frameType.toInteger() & 0xFF);
    // The payload pointer is valid only during this call, so the portal must copy whatever it
    // keeps.
    portal.frameReceived(notifier, type, reinterpret_cast<const unsigned char *>(payload.constData()),
                         static_cast<std::uint32_t>(payload.size()));
}

} // namespace fwup
