#pragma once

// Whole files read and written by tests.

#include <QByteArray>
#include <QString>

namespace quu::test {

// The whole content of the file; empty when it cannot be read. Reads through a
// handle of its own, so only bytes flushed by a writer are seen.
QByteArray readWholeFile(const QString &path);

// Writes (replaces) the file; fails the running test when not every byte is
// written.
void writeWholeFile(const QString &path, const QByteArray &content);

} // namespace quu::test
