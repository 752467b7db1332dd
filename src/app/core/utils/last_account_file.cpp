#include "core/utils/last_account_file.h"

#include "core/utils/app_paths.h"
#include "core/utils/atomic_file.h"
#include "core/utils/write_faults.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace norvel {

namespace {

constexpr QLatin1StringView overPrefix("over:");

// The files this program wrote or read and has not removed since: one of them gone is a record lost.
QSet<QString> &knownHere()
{
    static QSet<QString> paths;
    return paths;
}

bool plausibleUid(const QString &uid)
{
    if (uid.isEmpty() || uid.size() > 128)
        return false;
    for (const QChar c : uid) {
        if (c.isSpace() || !c.isPrint())
            return false;
    }
    return true;
}

} // namespace

QString LastAccountFile::path()
{
    return AppPaths::appSupportDir() + QStringLiteral("/norvel_data/last_signed_in_uid");
}

LastAccountFile::Record LastAccountFile::read()
{
    const QString p = path();
    QFile f(p);
    if (!f.exists())
        return Record{.lost = knownHere().contains(p)};
    if (!f.open(QIODevice::ReadOnly))
        return Record{.lost = true};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    Record r;
    const QString uid = lines.first().trimmed();
    if (!plausibleUid(uid))
        return Record{.lost = true};
    r.uid = uid;
    knownHere().insert(p);
    for (const QString &line : lines.mid(1)) {
        if (line.startsWith(overPrefix))
            r.over = line.mid(overPrefix.size()).trimmed();
    }
    return r;
}

void LastAccountFile::write(const QString &uid, const std::optional<QString> &over)
{
    const QString folder = AppPaths::appSupportDir() + QStringLiteral("/norvel_data");
    if (!AppPaths::ensurePrivateDir(folder))
        throw FileWriteException(QStringLiteral("cannot create folder ") + folder);
    QByteArray content = uid.toUtf8();
    if (over)
        content += '\n' + (overPrefix + *over).toUtf8();
    AtomicFile::write(path(), content);
    knownHere().insert(path());
}

void LastAccountFile::remove()
{
    const QString p = path();
    if (WriteFaults::hit(WriteFaults::Step::Remove)
        || (std::remove(QFile::encodeName(p).constData()) != 0 && errno != ENOENT))
        throw AtomicFile::error(QStringLiteral("cannot delete"), p);
    knownHere().remove(p);
}

} // namespace norvel
