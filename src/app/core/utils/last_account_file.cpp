#include "core/utils/last_account_file.h"

#include "core/utils/app_paths.h"
#include "core/utils/atomic_file.h"
#include "core/utils/write_faults.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace norvel {

QString LastAccountFile::path()
{
    return AppPaths::appSupportDir() + QStringLiteral("/norvel_data/last_signed_in_uid");
}

std::optional<QString> LastAccountFile::read()
{
    QFile f(path());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString uid = QString::fromUtf8(f.readAll()).trimmed();
    if (uid.isEmpty())
        return std::nullopt;
    return uid;
}

void LastAccountFile::write(const QString &uid)
{
    const QString folder = AppPaths::appSupportDir() + QStringLiteral("/norvel_data");
    if (!AppPaths::ensurePrivateDir(folder))
        throw FileWriteException(QStringLiteral("cannot create folder ") + folder);
    AtomicFile::write(path(), uid.toUtf8());
}

void LastAccountFile::remove()
{
    const QString p = path();
    if (WriteFaults::hit(WriteFaults::Step::Remove)
        || (std::remove(QFile::encodeName(p).constData()) != 0 && errno != ENOENT))
        throw AtomicFile::error(QStringLiteral("cannot delete"), p);
}

} // namespace norvel
