/*
 * Resolves the program's folders, either under the standard platform locations or, when
 * NORVEL_HOME_OVERRIDE is non-empty, under that single root. Each call creates the folder it
 * returns. The documents and temp folders are also limited to the owner.
 */
#include "core/utils/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>

namespace norvel {

namespace {
QString overrideRoot()
{
    return qEnvironmentVariable("NORVEL_HOME_OVERRIDE");
}

QString ensure(const QString &path)
{
    // The result of mkpath is ignored, so the path is returned even if creation failed.
    QDir().mkpath(path);
    return path;
}
} // namespace

QString AppPaths::appSupportDir()
{
    const QString root = overrideRoot();
    if (!root.isEmpty())
        return ensure(root + "/support");
    return ensure(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString AppPaths::documentsDir()
{
    const QString root = overrideRoot();
    // Recordings get a folder of their own instead of littering the user's Documents, and only the
    // owner may list or read it.
    const QString path = root.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Norvel"
        : root + "/documents";
    // The result of ensurePrivateDir is ignored too; callers always get the path.
    ensurePrivateDir(path);
    return path;
}

QString AppPaths::tempDir()
{
    const QString root = overrideRoot();
    QString path;
    if (!root.isEmpty())
        path = root + "/tmp";
    else
        path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tmp";
    ensurePrivateDir(path);
    return path;
}

QString AppPaths::libraryDir()
{
    const QString root = overrideRoot();
    if (!root.isEmpty())
        return ensure(root + "/library");
    return ensure(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/models");
}

bool AppPaths::ensurePrivateDir(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    // Only the last folder gets mode 0700; parents created by mkpath keep their default
    // permissions.
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

} // namespace norvel
