#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <stdexcept>

namespace norvel {

// The schedule file holds something other than a list of whole reminders.
class ReminderScheduleFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Repeating reminders for a desktop that has no scheduler of its own. Each reminder fires at
// anchor + k × interval (k ≥ 1) while the program runs; firings that fell while it was closed are
// skipped, not replayed. The schedule lives in one small file so it survives a restart.
class ReminderScheduler : public QObject
{
    Q_OBJECT
public:
    // nowMs: wall-clock milliseconds since the epoch. maxWaitMs: the longest the timer sleeps before it
    // looks at the clock again (the timer counts monotonic time, which stands still during a suspend).
    ReminderScheduler(QString path, std::function<qint64()> nowMs, int maxWaitMs, QObject *parent = nullptr);

    // Reads the stored schedule and arms it, once. A file that cannot be read is kept aside and logged.
    void load();
    // Starts or restarts a reminder counted from now. Throws when the schedule cannot be stored.
    void repeat(int id, qint64 intervalMs);
    // Throws when the schedule cannot be stored; an unknown id is no error.
    void remove(int id);

    // The copies of the schedule file that load kept aside.
    QStringList keptAsideCopies() const;

    bool contains(int id) const { return m_entries.contains(id); }
    std::optional<qint64> nextFiringMs(int id) const;

Q_SIGNALS:
    void fired(int id);

private:
    struct Entry
    {
        qint64 anchorMs = 0;
        qint64 intervalMs = 0;
        qint64 nextMs = 0;
    };
    static qint64 nextAfter(const Entry &e, qint64 nowMs);
    void store(const QHash<int, Entry> &entries) const;
    void arm();
    void wake();

    QString m_path;
    std::function<qint64()> m_nowMs;
    int m_maxWaitMs;
    bool m_loaded = false;
    QHash<int, Entry> m_entries;
    QTimer m_timer;
};

} // namespace norvel
