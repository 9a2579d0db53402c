#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quu::test {

// One Qt message as the capture recorded it.
struct CapturedMessage
{
    QtMsgType type = QtDebugMsg;
    QString text;
    QString file;
    int line = 0;
    QString category;
};

// Records every Qt message logged while it lives (and prints none of them);
// the handler that was installed before is put back on destruction. The most
// recently made capture receives the messages; messages from other threads
// are recorded too.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every message with its type and origin, in the order logged.
    QList<CapturedMessage> messages() const;
    // The text of every message.
    QStringList lines() const;
    // The text of every message of that type.
    QStringList lines(QtMsgType type) const;
    // Each message as its type letter (D, I, W, C, F), a space and its text.
    QStringList taggedLines() const;
    // Every text (of that type), one per line.
    QString joined() const;
    QString joined(QtMsgType type) const;
    // Texts logged as warnings or worse.
    QStringList warnings() const;
    // Whether any message (of that type) contains text.
    bool contains(const QString &text) const;
    bool contains(QtMsgType type, const QString &text) const;
    // How many messages contain text.
    int count(const QString &text) const;
    // Forgets what was recorded so far.
    void clear();

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text);

    mutable QMutex lock_;
    QList<CapturedMessage> messages_;
    QtMessageHandler previousHandler_ = nullptr;
    LogCapture *previousCapture_ = nullptr;
};

} // namespace quu::test
