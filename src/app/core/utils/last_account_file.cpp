#include "core/utils/last_account_file.h"

#include "core/utils/app_paths.h"
#include "core/utils/atomic_file.h"

#include <QFile>
#include <QSet>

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

QString overPath()
{
    return LastAccountFile::path() + QStringLiteral(".over");
}

// "uid", or "uid\nover:value" when the value is known.
struct Lines
{
    QString uid;
    std::optional<QString> over;
};

Lines parse(const QByteArray &bytes)
{
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    Lines out{lines.first().trimmed(), std::nullopt};
    for (const QString &line : lines.mid(1)) {
        if (line.startsWith(overPrefix))
            out.over = line.mid(overPrefix.size()).trimmed();
    }
    return out;
}

QByteArray format(const QString &uid, const std::optional<QString> &over)
{
    QByteArray content = uid.toUtf8();
    if (over)
        content += '\n' + (overPrefix + *over).toUtf8();
    return content;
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
    const Lines own = parse(f.readAll());
    f.close();
    if (!plausibleUid(own.uid))
        return Record{.lost = true};
    knownHere().insert(p);
    if (own.over) {
        // Written by the previous build, whose second line earlier builds take for part of the uid.
        try {
            write(own.uid, own.over);
        } catch (const FileWriteException &) {
            // Still read right here; rewritten at the next write.
        }
        return Record{.uid = own.uid, .over = own.over};
    }
    Record r{.uid = own.uid};
    QFile side(overPath());
    if (side.open(QIODevice::ReadOnly)) {
        const Lines kept = parse(side.readAll());
        if (kept.uid == own.uid)
            r.over = kept.over;
    }
    return r;
}

void LastAccountFile::write(const QString &uid, const std::optional<QString> &over)
{
    const QString folder = AppPaths::appSupportDir() + QStringLiteral("/norvel_data");
    if (!AppPaths::ensurePrivateDir(folder))
        throw FileWriteException(QStringLiteral("cannot create folder ") + folder);
    // The over first: stopped between the two, it names a uid the record does not, or holds for the uid
    // the record already names.
    AtomicFile::write(overPath(), format(uid, over));
    AtomicFile::write(path(), uid.toUtf8());
    knownHere().insert(path());
}

void LastAccountFile::remove()
{
    // The over first: a record left without it reads as one whose over is not known.
    AtomicFile::remove(overPath());
    AtomicFile::remove(path());
    knownHere().remove(path());
}

} // namespace norvel
