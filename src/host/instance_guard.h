#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace norvel {

// One running copy per data folder: two copies would each rewrite the note file from their own list, and
// the later save would drop the other's edits. The copy that runs holds a lock file in the data folder and
// listens on a socket private to the user; a later start asks it to show its window and ends. A second lock
// beside the socket, off the data disk, decides between copies on this machine even when the data disk
// takes no lock file (full): the copy runs without the folder's lock then and takes it once it can. A folder
// lock left by a copy of this machine that is gone is removed without writing, which a full disk allows.
class InstanceGuard
{
public:
    enum class Outcome {
        run, // this process is the one that runs (with the folder's lock, or taking it once it can)
        shown, // the running copy was asked to show its window: end
        unanswered, // a live copy holds the lock but did not answer: end without opening the notes
    };

    explicit InstanceGuard(QString dataFolder);

    // Waits a few seconds at most for a copy that holds the lock but is not listening yet.
    Outcome claim();
    // Only after `run`: calls `show` whenever a later start asks for the window.
    void listen(std::function<void()> show);

    QString lockPath() const { return m_folder + QStringLiteral("/norvel.lock"); }

private:
    enum class Take { taken, held, unwritable };

    // `unnamedFor` times how long the lock has named nobody.
    Take take(QLockFile &lock, QElapsedTimer &unnamedFor) const;
    // The folder's lock, cleared first when it names a process of this machine that is gone.
    Take takeFolderLock();
    void retryFolderLock();
    bool askToShow(const QDeadlineTimer &deadline) const;

    QString m_folder;
    QString m_socketPath;
    QLockFile m_lock;
    std::optional<QLockFile> m_localLock;
    QElapsedTimer m_lockUnnamed;
    QElapsedTimer m_localLockUnnamed;
    QTimer m_retry;
    QLocalServer m_server;
};

} // namespace norvel
