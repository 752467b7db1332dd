/*
 * Replaces files so that a crash leaves either the old or the new content whole. write() opens an
 * owner-only twin beside the target, writeAll() fills it, and commit() syncs and closes it.
 * commit() then renames the twin over the target with renameOver() and syncs the folder so the
 * rename itself survives. A twin held in a QFile enters the same path through the second commit(),
 * which flushes it and hands a duplicated descriptor to the first. Each failing step throws a
 * FileWriteException built from errno, and keepAside()/keptAside() move unreadable files to
 * stamped names and find them again.
 */
#include "core/utils/atomic_file.h"

#include "core/utils/log.h"
#include "core/utils/scope_guard.h"
#include "core/utils/write_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvel {

// The message reads "step path: reason", for example "cannot write /x/a.json: No space left on
// device", while reason() keeps only the system's text for code.
FileWriteException::FileWriteException(const QString &step, const QString &path, int code)
    : std::runtime_error(
        (step + QStringLiteral(" ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code)))
            .toStdString()),
      m_code(code),
      m_reason(QString::fromLocal8Bit(std::strerror(code)))
{ }

FileWriteException::FileWriteException(const QString &message)
    : std::runtime_error(message.toStdString()), m_code(0), m_reason(message)
{ }

FileWriteException AtomicFile::error(const QString &step, const QString &path)
{
    // errno is read here, so callers build the exception right after the failing call and before
    // any cleanup that could overwrite it.
    return FileWriteException(step, path, errno);
}

void AtomicFile::write(const QString &path, const QByteArray &bytes)
{
    // The twin sits in the target's own folder, so the final rename never crosses a filesystem;
    // a.json is written through a.json.tmp.
    const QString twin = path + QStringLiteral(".tmp");
    const QByteArray twinName = QFile::encodeName(twin);
    // O_NOFOLLOW: a link planted at the twin's name is refused, not written through.
    // Owner only: what we write is the user's own (a twin left by a crash keeps its mode, hence fchmod).
    const int fd = ::open(twinName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        // The exception is built before close() so errno still holds the open or fchmod failure.
        const auto failure = error(QStringLiteral("cannot write"), path);
        if (fd >= 0)
            ::close(fd);
        throw failure;
    }
    // From here any throw unlinks the twin; the guard is dismissed only once commit has renamed it
    // into place.
    auto discardTwin = onScopeExit([&twinName] { ::unlink(twinName.constData()); });
    {
        // If writeAll throws, this guard closes the descriptor; on success it stays open because
        // commit takes it over and closes it even when it fails.
        auto closeTwin = onScopeExit([fd] { ::close(fd); });
        writeAll(fd, bytes.constData(), bytes.size(), path);
        closeTwin.dismiss(); // commit closes it
    }
    // If the folder sync fails after the rename, the guard's unlink finds no twin left and the new
    // content stays at the target.
    commit(fd, twin, path);
    discardTwin.dismiss();
}

void AtomicFile::writeAll(int fd, const char *data, qsizetype size, const QString &path)
{
    // A do-while, so even empty content passes the Write fault check once; with size 0 nothing is
    // written and the loop ends.
    do {
        if (WriteFaults::hit(WriteFaults::Step::Write))
            throw error(QStringLiteral("cannot write"), path);
        const ssize_t n = size > 0 ? ::write(fd, data, size_t(size)) : 0;
        if (n < 0) {
            // A write interrupted by a signal is retried with the same pointer and size.
            if (errno == EINTR)
                continue;
            throw error(QStringLiteral("cannot write"), path);
        }
        // Partial writes advance: 10 bytes with n = 4 leaves 6 bytes for the next pass.
        data += n;
        size -= n;
    } while (size > 0);
}

void AtomicFile::commit(int fd, const QString &twin, const QString &target)
{
    // The data must reach the disk before the rename does, or a crash could leave the target empty
    // or partial.
    if (WriteFaults::hit(WriteFaults::Step::Sync) || ::fsync(fd) != 0) {
        const auto failure = error(QStringLiteral("cannot sync"), twin);
        ::close(fd);
        throw failure;
    }
    // close can report a deferred write error, so its result is checked before the twin replaces
    // the target.
    if (::close(fd) != 0)
        throw error(QStringLiteral("cannot close"), twin);
    renameOver(twin, target);
    syncFolder(QFileInfo(target).absolutePath());
}

void AtomicFile::commit(QFile &twin, const QString &target)
{
    const QString path = twin.fileName();
    if (WriteFaults::hit(WriteFaults::Step::Write)) {
        const auto failure = error(QStringLiteral("cannot write"), path);
        twin.close();
        throw failure;
    }
    // QFile buffers writes, so they are flushed to the descriptor before the sync; a failed flush
    // gives no errno, so the QFile's own error text is used.
    if (!twin.flush()) {
        const QString reason = twin.errorString();
        twin.close();
        throw FileWriteException(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + reason);
    }
    // The descriptor is handed over to the steps above; the QFile lets go of its own.
    const int fd = ::dup(twin.handle());
    twin.close();
    // The QFile is closed on both paths before dup's result is checked.
    if (fd < 0)
        throw error(QStringLiteral("cannot sync"), path);
    commit(fd, path, target);
}

void AtomicFile::renameOver(const QString &from, const QString &to)
{
    if (WriteFaults::hit(WriteFaults::Step::Rename)
        || std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw error(QStringLiteral("cannot rename"), from);
}

void AtomicFile::remove(const QString &path)
{
    // std::remove also takes away an empty folder left where a file belongs.
    if (WriteFaults::hit(WriteFaults::Step::Remove)
        || (std::remove(QFile::encodeName(path).constData()) != 0 && errno != ENOENT))
        throw error(QStringLiteral("cannot delete"), path);
}

QString AtomicFile::keepAside(const QString &path, qint64 stampMs)
{
    // a.json with stamp 12345 becomes a.json.bad-12345 in the same folder.
    const QString aside = path + QStringLiteral(".bad-") + QString::number(stampMs);
    renameOver(path, aside);
    // Kept as it was, a file made by hand or by an earlier build could be readable by others.
    if (::chmod(QFile::encodeName(aside).constData(), 0600) != 0)
        logLine(QStringLiteral("[File] cannot make %1 owner-only: %2")
                    .arg(aside, QString::fromLocal8Bit(std::strerror(errno))));
    return aside;
}

QStringList AtomicFile::keptAside(const QString &path)
{
    const QFileInfo file(path);
    const QString prefix = file.fileName() + QStringLiteral(".bad-");
    QStringList copies;
    // Hidden and System are listed too, so copies of a dot-named file are found; ordering by name
    // puts stamps of equal digit count in stamp order.
    for (const QFileInfo &f :
         QDir(file.absolutePath())
             .entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (f.fileName().startsWith(prefix))
            copies.append(f.absoluteFilePath());
    }
    return copies;
}

void AtomicFile::syncFolder(const QString &folder)
{
    // A folder is opened read-only with O_DIRECTORY; fsync on that descriptor makes its entries,
    // including the rename, durable.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw error(QStringLiteral("cannot open folder"), folder);
    // rc holds the result across the close, so the descriptor is released before any throw.
    const int rc = WriteFaults::hit(WriteFaults::Step::FolderSync) ? -1 : ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw error(QStringLiteral("cannot sync folder"), folder);
}

} // namespace norvel
