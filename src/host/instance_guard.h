#pragma once

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <functional>

namespace norvel {

// One running copy per data folder: two copies would each rewrite the note file from their own list, and
// the later save would drop the other's edits. The copy that runs holds a lock file in the data folder and
// listens on a socket private to the user; a later start asks it to show its window and ends.
class InstanceGuard
{
public:
    enum class Outcome {
        run, // this process holds the lock and is the one that runs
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
    QString socketPath() const;
    bool askToShow(const QDeadlineTimer &deadline) const;

    QString m_folder;
    QLockFile m_lock;
    QLocalServer m_server;
};

} // namespace norvel
