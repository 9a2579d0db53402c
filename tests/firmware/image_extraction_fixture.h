#pragma once

// A two-core package of the test builder on disk, the test secrets of both
// models installed, and a private temporary folder for the image files, so
// that a test can see every image file an extraction leaves behind.

#include "support/files.h"
#include "support/qyb/test_blocks.h"
#include "support/qyb/test_secrets.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quu::test {

class ImageExtractionFixture : public ::testing::Test
{
protected:
    static inline const QByteArray kAppBlockId = "BRUNDA01";
    static inline const QByteArray kNetBlockId = "BRUNDN01";

    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        tempFolder_ = folder_.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(tempFolder_));
        hadTempVariable_ = qEnvironmentVariableIsSet("TMPDIR");
        savedTempVariable_ = qgetenv("TMPDIR");
        // QDir::tempPath() reads TMPDIR on every call.
        qputenv("TMPDIR", QFile::encodeName(tempFolder_));
        for (const char *id : {"BRUNDA01", "BRUNDN01", "BRUNDA02", "BRUNDN02"})
            qyb::installTestAuthGenerator(id);
    }

    void TearDown() override
    {
        if (hadTempVariable_)
            qputenv("TMPDIR", savedTempVariable_);
        else
            qunsetenv("TMPDIR");
    }

    // The files in the private temporary folder.
    QStringList tempFiles() const { return QDir(tempFolder_).entryList(QDir::Files | QDir::Hidden); }
    const QString &tempFolder() const { return tempFolder_; }

    // Writes package bytes to a file of the test folder and returns its path.
    QString writePackage(const QByteArray &bytes, const QString &name = QStringLiteral("package.qyb"))
    {
        const QString path = folder_.filePath(name);
        writeWholeFile(path, bytes);
        return path;
    }

    static qyb::AppCoreHeaderFields appHeader() { return qyb::sampleAppHeader(); }

    qyb::AuthGeneratorRegistryGuard generators_;
    QTemporaryDir folder_;

private:
    QString tempFolder_;
    bool hadTempVariable_ = false;
    QByteArray savedTempVariable_;
};

} // namespace quu::test
