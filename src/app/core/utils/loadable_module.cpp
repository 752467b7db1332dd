/*
 * Loads named shared libraries on first request and resolves entry points in them. Each name's
 * outcome is cached in a static table guarded by a mutex. The search goes through the folder of
 * the library that holds this code, then a build folder compiled in, and stops at the first that
 * loads. A failed load is cached too, so a missing module is searched for and logged once, and
 * later calls return its stored reason.
 */
#include "core/utils/loadable_module.h"

#include "core/utils/log.h"

#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

namespace norvel {

namespace {

QStringList searchDirs()
{
    QStringList dirs;
#ifdef Q_OS_UNIX
    Dl_info info{};
    // dladdr on a function of this code gives the file it was loaded from; that file's folder is
    // searched first.
    if (dladdr(reinterpret_cast<void *>(&LoadableModule::resolve), &info) && info.dli_fname)
        dirs << QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
#endif
#ifdef NORVEL_MODULE_BUILD_DIR
    dirs << QStringLiteral(NORVEL_MODULE_BUILD_DIR);
#endif
    dirs.removeDuplicates();
    return dirs;
}

struct Loaded
{
    QLibrary *library = nullptr; // never unloaded: objects made by the module may outlive any caller
    QString error;
};

} // namespace

void *LoadableModule::resolve(const QString &name, const char *entry, QString *error)
{
    static QMutex mutex;
    static QHash<QString, Loaded> modules;
    QMutexLocker lock(&mutex);
    auto it = modules.find(name);
    if (it == modules.end()) {
        Loaded loaded;
        QStringList tried;
        for (const QString &dir : searchDirs()) {
            // QLibrary adds the platform's prefix and suffix when the name has none.
            auto *library = new QLibrary(dir + QLatin1Char('/') + name);
            if (library->load()) {
                loaded.library = library;
                break;
            }
            tried << library->errorString();
            delete library;
        }
        if (!loaded.library) {
            loaded.error = QStringLiteral("Module %1 not found (%2)").arg(name, tried.join(QStringLiteral("; ")));
            logLine(QStringLiteral("[Module] ") + loaded.error);
        }
        it = modules.insert(name, loaded);
    }
    if (!it->library) {
        if (error)
            *error = it->error;
        return nullptr;
    }
    // Symbols are not cached: each call asks the library again.
    void *symbol = reinterpret_cast<void *>(it->library->resolve(entry));
    if (!symbol && error)
        *error = QStringLiteral("Module %1 has no entry %2").arg(name, QString::fromLatin1(entry));
    return symbol;
}

} // namespace norvel
