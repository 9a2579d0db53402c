#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quu::test {

// Records every Qt message (debug lines included) while it lives; the previous
// handler is put back on destruction. One at a time, on the test's thread.
class LogCapture
{
public:
    LogCapture()
    {
        active() = this;
        previous_ = qInstallMessageHandler(&LogCapture::record);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        active() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return lines_; }
    QString joined() const { return lines_.join(QLatin1Char('\n')); }
    bool contains(const QString &text) const { return count(text) > 0; }
    int count(const QString &text) const
    {
        int found = 0;
        for (const QString &line : lines_)
            found += line.contains(text) ? 1 : 0;
        return found;
    }
    // Lines logged as warnings (or worse).
    QStringList warnings() const { return warnings_; }

private:
    static LogCapture *&active()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void record(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (LogCapture *capture = active()) {
            capture->lines_.append(message);
            if (type != QtDebugMsg && type != QtInfoMsg)
                capture->warnings_.append(message);
        }
    }

    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
    QStringList warnings_;
};

} // namespace quu::test
