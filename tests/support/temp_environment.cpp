/*
 * Redirects HOME and the XDG folders of the process into one temporary folder, created on the
 * first isolateUserFolders call and reused by every later call.
 */
#include "support/temp_environment.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace quu::test {
namespace {

std::unique_ptr<QTemporaryDir> &homeDir()
{
    // A function-local static, so the folder lives until static destruction at process exit, when
    // QTemporaryDir removes it.
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void setPath(const char *name, const QString &path)
{
    // The folder is created before the variable is exported, so code reading the variable finds
    // the folder already there.
    QDir().mkpath(path);
    ::setenv(name, QDir::toNativeSeparators(path).toLocal8Bit().constData(), 1);
}

} // namespace

QString isolateUserFolders()
{
    auto &dir = homeDir();
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quu-test-home-XXXXXX"));
        const QString home = dir->path();
        setPath("HOME", home);
        setPath("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
        setPath("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
        setPath("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
        setPath("XDG_STATE_HOME", home + QStringLiteral("/.local/state"));
        setPath("XDG_RUNTIME_DIR", home + QStringLiteral("/runtime"));
        // Owner-only access, as the XDG base directory specification requires of the runtime
        // folder.
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return dir->path();
}

QString temporaryHome()
{
    return homeDir() ? homeDir()->path() : QString();
}

} // namespace quu::test
