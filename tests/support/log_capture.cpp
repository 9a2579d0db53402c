/*
 * Captures Qt log messages by installing a static handler that appends each message to the most
 * recent live capture. Captures nest: each one remembers the capture and handler active before it
 * and restores both on destruction, so they must be destroyed in reverse order of creation. The
 * query methods all work on a locked copy of the list.
 */
#include "support/log_capture.h"

#include <QMutexLocker>

namespace quu::test {

namespace {

// Guards the active capture; messages may arrive from worker threads.
QMutex activeLock;
// Read and written only under activeLock.
LogCapture *activeCapture = nullptr;

QChar typeLetter(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QLatin1Char('D');
    case QtInfoMsg:
        return QLatin1Char('I');
    case QtWarningMsg:
        return QLatin1Char('W');
    case QtCriticalMsg:
        return QLatin1Char('C');
    case QtFatalMsg:
        return QLatin1Char('F');
    }
    // Reached only for values outside the five cases above.
    return QLatin1Char('?');
}

} // namespace

LogCapture::LogCapture()
{
    // The capture pointer and the handler are swapped under one lock, so record never sees one
    // updated without the other.
    QMutexLocker locker(&activeLock);
    previousCapture_ = activeCapture;
    activeCapture = this;
    previousHandler_ = qInstallMessageHandler(&LogCapture::record);
}

LogCapture::~LogCapture()
{
    QMutexLocker locker(&activeLock);
    // Restores the state from before this capture. Destroying captures out of order would
    // reinstate a capture that is already gone.
    qInstallMessageHandler(previousHandler_);
    activeCapture = previousCapture_;
}

void LogCapture::record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Lock order is activeLock, then the capture's lock_, so a capture cannot be destroyed while a
    // message is being recorded into it. The previous handler is never called, which is why
    // nothing gets printed.
    QMutexLocker locker(&activeLock);
    LogCapture *capture = activeCapture;
    if (!capture)
        return;
    QMutexLocker captureLocker(&capture->lock_);
    // A null file or category from a release build's context is stored as an empty string.
    capture->messages_.append({type, text, QString::fromUtf8(context.file ? context.file : ""), context.line,
                               QString::fromUtf8(context.category ? context.category : "")});
}

QList<CapturedMessage> LogCapture::messages() const
{
    QMutexLocker locker(&lock_);
    // Returns a copy, so callers iterate without holding the lock while other threads keep
    // logging.
    return messages_;
}

QStringList LogCapture::lines() const
{
    QStringList texts;
    for (const CapturedMessage &message : messages())
        texts.append(message.text);
    return texts;
}

QStringList LogCapture::lines(QtMsgType type) const
{
    QStringList texts;
    for (const CapturedMessage &message : messages()) {
        if (message.type == type)
            texts.append(message.text);
    }
    return texts;
}

QStringList LogCapture::taggedLines() const
{
    QStringList texts;
    for (const CapturedMessage &message : messages())
        texts.append(typeLetter(message.type) + QLatin1Char(' ') + message.text);
    return texts;
}

QString LogCapture::joined() const
{
    return lines().join(QLatin1Char('\n'));
}

QString LogCapture::joined(QtMsgType type) const
{
    return lines(type).join(QLatin1Char('\n'));
}

QStringList LogCapture::warnings() const
{
    QStringList texts;
    for (const CapturedMessage &message : messages()) {
        // Anything that is not debug or info counts, meaning warning, critical and fatal.
        if (message.type != QtDebugMsg && message.type != QtInfoMsg)
            texts.append(message.text);
    }
    return texts;
}

bool LogCapture::contains(const QString &text) const
{
    // Matching is by case-sensitive substring, so one message holding the text twice counts once.
    return count(text) > 0;
}

bool LogCapture::contains(QtMsgType type, const QString &text) const
{
    for (const CapturedMessage &message : messages()) {
        // Stops at the first match instead of counting them all.
        if (message.type == type && message.text.contains(text))
            return true;
    }
    return false;
}

int LogCapture::count(const QString &text) const
{
    int found = 0;
    for (const CapturedMessage &message : messages())
        found += message.text.contains(text) ? 1 : 0;
    return found;
}

void LogCapture::clear()
{
    QMutexLocker locker(&lock_);
    messages_.clear();
}

} // namespace quu::test
