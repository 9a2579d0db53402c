#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QtGlobal>

namespace fwup {

// Sets the two targets of messageHandler: the run's log file and standard
// output. Either may be null or closed; that target is then skipped. The
// targets must outlive their use by the handler.
void setMessageTargets(QIODevice *logFile, QIODevice *standardOutput);

// The line messageHandler writes for a message, as Latin-1 bytes (characters
// outside Latin-1 become '?'): "   Loc: [file:line] L - text\n" with L one of
// I, W, C, F. Empty for a debug message.
QByteArray formatMessageLine(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The application's message handler: drops debug messages and writes every other
// message as one line to the log file, then to standard output, flushing each
// after the line. Safe to call from any thread; a message logged while a line
// is being written on the same thread is dropped.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

} // namespace fwup
