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
#include <QThread>

namespace norvel {

namespace {
const QByteArray kShow = "show\n";
const QByteArray kShown = "shown\n";
// How long a later start waits for the running copy to answer: it may still be starting.
constexpr int kAnswerWaitMs = 10000;
constexpr int kRetryMs = 100;
// A lock file that still names nobody after this long was cut off while being written.
constexpr int kUnreadableLockMs = 1000;
} // namespace

InstanceGuard::InstanceGuard(QString dataFolder) : m_folder(std::move(dataFolder)), m_lock(lockPath())
{
    // Stale only when its process is gone: a copy may rightly run for weeks.
    m_lock.setStaleLockTime(0);
}

InstanceGuard::Outcome InstanceGuard::claim()
{
    AppPaths::ensurePrivateDir(m_folder);
    const QDeadlineTimer deadline(kAnswerWaitMs);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (m_lock.tryLock(0))
            return Outcome::run;
        if (m_lock.error() != QLockFile::LockFailedError) {
            // A folder that takes no lock (read-only, full) says so through the note store as well.
            logLine(QStringLiteral("[Host] Cannot lock ") + lockPath() + QStringLiteral(", running without the lock"));
            return Outcome::run;
        }
        qint64 pid = 0;
        QString host;
        QString app;
        const bool named = m_lock.getLockInfo(&pid, &host, &app);
        if (deadline.hasExpired()) {
            logLine(QStringLiteral("[Host] Another copy (process %1 on %2) holds %3 and does not answer")
                        .arg(pid)
                        .arg(host, lockPath()));
            return Outcome::unanswered;
        }
        if (askToShow(deadline)) {
            logLine(QStringLiteral("[Host] Already running: its window was brought forward"));
            return Outcome::shown;
        }
        // Removing fails while a live copy holds the file, so only a lock cut off while written goes.
        if (!named && waited.elapsed() >= kUnreadableLockMs)
            m_lock.removeStaleLockFile();
        QThread::msleep(kRetryMs);
    }
}

void InstanceGuard::listen(std::function<void()> show)
{
    const QString path = socketPath();
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path)) {
        // A socket left by a killed copy: this process holds the lock, so nobody listens on it.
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

QString InstanceGuard::socketPath() const
{
    // One name per data folder, in a folder only the user can enter.
    const QByteArray key
        = QCryptographicHash::hash(QFileInfo(m_folder).canonicalFilePath().toUtf8(), QCryptographicHash::Sha256)
              .toHex()
              .left(16);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = m_folder;
    return folder + QStringLiteral("/norvel-") + QString::fromLatin1(key);
}

bool InstanceGuard::askToShow(const QDeadlineTimer &deadline) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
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
