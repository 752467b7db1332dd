#include "instance_guard.h"

#include "core/utils/app_paths.h"
#include "core/utils/log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace norvel {

namespace {
const QByteArray kShow = "show\n";
const QByteArray kShown = "shown\n";
// How long a later start waits for the running copy to answer: it may still be starting.
constexpr int kAnswerWaitMs = 10000;
constexpr int kRetryMs = 100;
// A lock file that still names nobody after this long was cut off while being written.
constexpr int kUnreadableLockMs = 1000;
// Running without the folder's lock, the copy tries it again this often: saves go on meanwhile.
constexpr int kFolderLockRetryMs = 1000;

// One name per data folder, in a folder only the user can enter and off the data disk.
QString socketPathFor(const QString &dataFolder)
{
    const QFileInfo info(dataFolder);
    const QString canonical = info.canonicalFilePath();
    const QByteArray key
        = QCryptographicHash::hash((canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8(),
                                   QCryptographicHash::Sha256)
              .toHex()
              .left(16);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = dataFolder;
    return folder + QStringLiteral("/norvel-") + QString::fromLatin1(key);
}

// Whether the process a lock of this machine names has ended, or its number now belongs to another program.
bool processGone(qint64 pid, const QString &app)
{
    if (pid <= 0)
        return false;
    if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
        return true;
    // Unknown when the process cannot be looked at: then it counts as running.
    const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return !program.isEmpty() && QFileInfo(program).fileName() != app;
}
} // namespace

InstanceGuard::InstanceGuard(QString dataFolder) : m_folder(std::move(dataFolder)), m_lock(lockPath())
{
    // Stale only when its process is gone: a copy may rightly run for weeks.
    m_lock.setStaleLockTime(0);
    m_retry.setInterval(kFolderLockRetryMs);
    QObject::connect(&m_retry, &QTimer::timeout, &m_retry, [this] { retryFolderLock(); });
}

InstanceGuard::Outcome InstanceGuard::claim()
{
    AppPaths::ensurePrivateDir(m_folder);
    m_socketPath = socketPathFor(m_folder);
    m_localLock.emplace(m_socketPath + QStringLiteral(".lock"));
    m_localLock->setStaleLockTime(0);
    const QDeadlineTimer deadline(kAnswerWaitMs);
    for (;;) {
        // The local lock first: whoever holds it is the only copy on this machine that may take the folder's.
        const Take local = take(*m_localLock, m_localLockUnnamed);
        if (local != Take::held) {
            const Take folder = takeFolderLock();
            if (folder != Take::held) {
                if (local == Take::unwritable)
                    logLine(QStringLiteral("[Host] Cannot lock ") + m_localLock->fileName()
                            + QStringLiteral(", only the data folder's lock keeps a second copy out"));
                if (folder == Take::unwritable) {
                    // A folder that takes no lock (read-only, full) says so through the note store as well.
                    logLine(QStringLiteral("[Host] Cannot lock ") + lockPath()
                            + QStringLiteral(", running without the lock"));
                    m_retry.start();
                }
                return Outcome::run;
            }
            // A copy this machine's socket does not reach (another machine sharing the folder): wait as
            // for any copy that does not answer yet.
            if (local == Take::taken)
                m_localLock->unlock();
        }
        if (deadline.hasExpired()) {
            const QLockFile &holder = local == Take::held ? *m_localLock : m_lock;
            qint64 pid = 0;
            QString host;
            QString app;
            holder.getLockInfo(&pid, &host, &app);
            logLine(QStringLiteral("[Host] Another copy (process %1 on %2) holds %3 and does not answer")
                        .arg(pid)
                        .arg(host, holder.fileName()));
            return Outcome::unanswered;
        }
        if (askToShow(deadline)) {
            logLine(QStringLiteral("[Host] Already running: its window was brought forward"));
            return Outcome::shown;
        }
        QThread::msleep(kRetryMs);
    }
}

InstanceGuard::Take InstanceGuard::take(QLockFile &lock, QElapsedTimer &unnamedFor) const
{
    if (lock.tryLock(0))
        return Take::taken;
    if (lock.error() != QLockFile::LockFailedError)
        return Take::unwritable;
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock.getLockInfo(&pid, &host, &app))
        unnamedFor.invalidate();
    else if (!unnamedFor.isValid())
        unnamedFor.start();
    // Removing fails while a live copy holds the file, so only a lock cut off while written goes.
    else if (unnamedFor.elapsed() >= kUnreadableLockMs && lock.removeStaleLockFile())
        unnamedFor.invalidate();
    return Take::held;
}

InstanceGuard::Take InstanceGuard::takeFolderLock()
{
    const Take folder = take(m_lock, m_lockUnnamed);
    if (folder != Take::held)
        return folder;
    qint64 pid = 0;
    QString host;
    QString app;
    if (!m_lock.getLockInfo(&pid, &host, &app) || host != QSysInfo::machineHostName() || !processGone(pid, app))
        return folder;
    // QLockFile clears a lock whose process is gone only after writing a lock of its own beside it, which a
    // full disk refuses. Removing writes nothing, and fails while a process still holds the file open. Only
    // the copy holding this machine's local lock (or none could be taken) gets here, so none here races it.
    if (m_lock.removeStaleLockFile()) {
        logLine(QStringLiteral("[Host] Removed %1 left by process %2, which is gone").arg(lockPath()).arg(pid));
        return take(m_lock, m_lockUnnamed);
    }
    // A disk that takes no change at all keeps that lock until it does: no copy holds it meanwhile.
    return QStorageInfo(m_folder).isReadOnly() ? Take::unwritable : folder;
}

void InstanceGuard::retryFolderLock()
{
    switch (takeFolderLock()) {
    case Take::taken:
        m_retry.stop();
        logLine(QStringLiteral("[Host] Took the lock ") + lockPath());
        return;
    case Take::unwritable:
        return;
    case Take::held:
        break;
    }
    qint64 pid = 0;
    QString host;
    QString app;
    // Named by nobody yet: being written, or cut off; the next try tells.
    if (!m_lock.getLockInfo(&pid, &host, &app))
        return;
    // That copy could not reach this one, or it would not have started, and this one cannot tell it to end.
    // So this one ends, and at once: a normal quit would save its list over the other copy's notes.
    logLine(QStringLiteral("[Host] Another copy (process %1 on %2) took %3: this copy ends without saving")
                .arg(pid)
                .arg(host, lockPath()));
    m_server.close();
    m_localLock->unlock();
    std::_Exit(1);
}

void InstanceGuard::listen(std::function<void()> show)
{
    const QString &path = m_socketPath;
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path)) {
        // A socket left by a killed copy: this process holds the lock beside it, so nobody listens on it.
        QLocalServer::removeServer(path);
        if (!m_server.listen(path)) {
            logLine(QStringLiteral("[Host] Later starts cannot reach this window: ") + m_server.errorString());
            return;
        }
    }
    // Once the loop has ended nobody would answer: a later start waits for the lock instead.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &m_server, &QLocalServer::close);
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this, show = std::move(show)] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            const auto read = [socket, show] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kShow.size())
                        socket->abort();
                    return;
                }
                if (socket->readLine(kShow.size() + 1) == kShow) {
                    logLine(QStringLiteral("[Host] A later start asked for the window"));
                    show();
                    socket->write(kShown);
                }
                socket->disconnectFromServer();
            };
            QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
            read();
        }
    });
}

bool InstanceGuard::askToShow(const QDeadlineTimer &deadline) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kRetryMs))
        return false;
    socket.write(kShow);
    // The running copy answers once it turns its event loop, which may still be busy starting.
    while (socket.bytesAvailable() < kShown.size() && !deadline.hasExpired()
           && socket.state() == QLocalSocket::ConnectedState)
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    return socket.read(kShown.size()) == kShown;
}

} // namespace norvel
