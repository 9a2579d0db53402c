#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the warning and error lines logged while it lives (the package
// library's traces arrive as Qt warnings).
class TraceCapture
{
public:
    TraceCapture()
    {
        lines().clear();
        previous_ = qInstallMessageHandler(&TraceCapture::handle);
    }
    ~TraceCapture() { qInstallMessageHandler(previous_); }
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture &operator=(const TraceCapture &) = delete;

    QStringList captured() const { return lines(); }
    // Lines whose message part (after "letter|file:line|") equals text.
    int count(const QString &text) const
    {
        int found = 0;
        for (const QString &line : lines())
            found += line.section(QLatin1Char('|'), 2) == text ? 1 : 0;
        return found;
    }

private:
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtDebugMsg)
            lines().append(message);
    }

    QtMessageHandler previous_;
};
