/*
 * Thin QFile wrappers that read or replace a whole file, with write failures reported through
 * gtest.
 */
#include "support/files.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quu::test {

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeWholeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // ASSERT_* returns only from this void function; the caller keeps running unless it checks
    // HasFatalFailure().
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size()) << path.toStdString();
    ASSERT_TRUE(file.flush()) << path.toStdString();
}

} // namespace quu::test
