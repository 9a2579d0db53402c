#include "app/message_handler.h"

#include <QFileDevice>
#include <QMutex>
#include <QMutexLocker>

namespace fwup {
namespace {

struct MessageTargets
{
    QMutex mutex;
    QIODevice *logFile = nullptr;
    QIODevice *standardOutput = nullptr;
};

MessageTargets &targets()
{
    static MessageTargets instance;
    return instance;
}

// Set while this thread writes a line: a device that complains through the
// message functions must not re-enter the handler.
thread_local bool writingLine = false;

char typeLetter(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return 'W';
    case QtCriticalMsg:
        return 'C';
    case QtFatalMsg:
        return 'F';
    default:
        return 'I';
    }
}

// Writes and flushes; a target that is missing or not open for writing is skipped.
void writeTo(QIODevice *device, const QByteArray &line)
{
    if (!device || !device->isOpen() || !device->isWritable())
        return;
    device->write(line);
    if (auto *file = qobject_cast<QFileDevice *>(device))
        file->flush();
}

} // namespace

void setMessageTargets(QIODevice *logFile, QIODevice *standardOutput)
{
    MessageTargets &current = targets();
    const QMutexLocker lock(&current.mutex);
    current.logFile = logFile;
    current.standardOutput = standardOutput;
}

QByteArray formatMessageLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg)
        return {};
    // Built piece by piece: no placeholder in a file name or text is expanded.
    QString line = QStringLiteral("   Loc: [");
    line += QString::fromUtf8(context.file ? context.file : "");
    line += QLatin1Char(':');
    line += QString::number(context.line);
    line += QStringLiteral("] ");
    line += QLatin1Char(typeLetter(type));
    line += QStringLiteral(" - ");
    line += message;
    line += QLatin1Char('\n');
    return line.toLatin1();
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || writingLine)
        return;
    writingLine = true;
    MessageTargets &current = targets();
    {
        const QMutexLocker lock(&current.mutex);
        const QByteArray line = formatMessageLine(type, context, message);
        writeTo(current.logFile, line);
        writeTo(current.standardOutput, line);
    }
    writingLine = false;
}

} // namespace fwup
