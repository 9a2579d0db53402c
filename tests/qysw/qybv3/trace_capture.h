#pragma once

#include "support/log_capture.h"

#include <QStringList>
#include <QtGlobal>

// Collects the trace lines logged while it lives: the package library's traces
// arrive as Qt messages of info level or worse, each "letter|file:line|message".
class TraceCapture
{
public:
    QStringList captured() const
    {
        QStringList lines;
        for (const quu::test::CapturedMessage &message : log_.messages()) {
            if (message.type != QtDebugMsg)
                lines.append(message.text);
        }
        return lines;
    }
    // Lines whose message part (after "letter|file:line|") equals text.
    int count(const QString &text) const
    {
        int found = 0;
        for (const QString &line : captured())
            found += line.section(QLatin1Char('|'), 2) == text ? 1 : 0;
        return found;
    }

private:
    quu::test::LogCapture log_;
};
