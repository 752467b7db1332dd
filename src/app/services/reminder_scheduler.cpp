/*
 * Keeps repeating reminders, keyed by id, in memory and in one JSON file, and emits fired for each
 * that comes due. The file holds only id, anchor and interval; the next firing is worked out from
 * the clock at load and after each firing, so firings missed while closed are dropped. repeat and
 * remove call load first, write the changed set to disk, and only then take it over. A failed
 * store therefore leaves memory and the timer as they were. arm keeps one single-shot timer on the
 * soonest firing; wake fires what is due and arms again.
 */
#include "services/reminder_scheduler.h"

#include "core/utils/app_paths.h"
#include "core/utils/atomic_file.h"
#include "core/utils/log.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <stdexcept>

namespace norvel {

ReminderScheduler::ReminderScheduler(QString path, std::function<qint64()> nowMs, int maxWaitMs, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_nowMs(std::move(nowMs)), m_maxWaitMs(std::max(1, maxWaitMs))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReminderScheduler::wake);
}

// The first firing after now, never now itself. With anchor 1000, interval 500 and now 2200: (1200
// / 500 + 1) × 500 + 1000 = 2500; now 2000 also gives 2500.
qint64 ReminderScheduler::nextAfter(const Entry &e, qint64 nowMs)
{
    // Also covers a clock set back before the anchor: the first firing stays one interval after
    // it.
    if (nowMs < e.anchorMs + e.intervalMs)
        return e.anchorMs + e.intervalMs;
    return e.anchorMs + ((nowMs - e.anchorMs) / e.intervalMs + 1) * e.intervalMs;
}

void ReminderScheduler::load()
{
    if (m_loaded)
        return;
    // Set before reading, so a bad file is tried once. The set then stays empty and the next store
    // writes only what was added since.
    m_loaded = true;
    QFile f(m_path);
    if (!f.exists())
        return;
    if (!QFileInfo(m_path).isFile()) {
        // Not ours to move; storing a schedule will fail and say so.
        logLine(QStringLiteral("[Notifications] Reminder schedule is not a file: ") + m_path);
        return;
    }
    QHash<int, Entry> entries;
    try {
        if (!f.open(QIODevice::ReadOnly))
            throw FileReadException(f.errorString());
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
        f.close();
        if (!doc.isObject())
            throw ReminderScheduleFormatException("not a JSON object: " + err.errorString().toStdString());
        const qint64 now = m_nowMs();
        for (const QJsonValue &v : doc.object().value(QStringLiteral("reminders")).toArray()) {
            const QJsonObject o = v.toObject();
            const int id = o.value(QStringLiteral("id")).toInt(-1);
            Entry e;
            e.anchorMs = qint64(o.value(QStringLiteral("anchor_ms")).toDouble(-1));
            e.intervalMs = qint64(o.value(QStringLiteral("interval_ms")).toDouble(0));
            // One bad reminder rejects the whole file rather than being skipped; a repeated id
            // keeps its last entry.
            if (id < 0 || e.anchorMs < 0 || e.intervalMs <= 0)
                throw ReminderScheduleFormatException("a reminder without id, anchor or interval");
            e.nextMs = nextAfter(e, now);
            entries.insert(id, e);
        }
    } catch (const std::exception &e) {
        try {
            const QString aside = AtomicFile::keepAside(m_path, m_nowMs());
            logLine(QStringLiteral("[Notifications] Reminder schedule unreadable (") + QString::fromUtf8(e.what())
                    + QStringLiteral("), kept aside: ") + aside);
        } catch (const std::exception &e2) {
            // Both reasons are logged when the file cannot be set aside either; the load still
            // ends with an empty schedule.
            logLine(QStringLiteral("[Notifications] Reminder schedule unreadable (") + QString::fromUtf8(e.what())
                    + QStringLiteral(") and not kept aside: ") + QString::fromUtf8(e2.what()));
        }
        return;
    }
    // Taken over only when every reminder parsed.
    m_entries = entries;
    arm();
}

void ReminderScheduler::store(const QHash<int, Entry> &entries) const
{
    // Sorted so the same schedule always writes the same file.
    QList<int> ids = entries.keys();
    std::sort(ids.begin(), ids.end());
    QJsonArray list;
    for (int id : ids) {
        const Entry &e = entries[id];
        list.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("anchor_ms"), double(e.anchorMs)},
                                {QStringLiteral("interval_ms"), double(e.intervalMs)}});
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo(folder).isDir() && !AppPaths::ensurePrivateDir(folder))
        throw FileWriteException(QStringLiteral("cannot create folder ") + folder);
    // A write failure propagates to repeat or remove before they change anything.
    AtomicFile::write(m_path, QJsonDocument(QJsonObject{{QStringLiteral("reminders"), list}}).toJson());
}

void ReminderScheduler::repeat(int id, qint64 intervalMs)
{
    if (intervalMs <= 0)
        throw std::invalid_argument("reminder interval must be positive");
    load();
    Entry e;
    e.anchorMs = m_nowMs();
    e.intervalMs = intervalMs;
    // Restarting an id drops its old anchor, so the count begins again from now.
    e.nextMs = e.anchorMs + intervalMs;
    QHash<int, Entry> next = m_entries;
    next.insert(id, e);
    store(next);
    m_entries = next;
    arm();
}

void ReminderScheduler::remove(int id)
{
    load();
    // An unknown id writes nothing.
    if (!m_entries.contains(id))
        return;
    QHash<int, Entry> next = m_entries;
    next.remove(id);
    store(next);
    m_entries = next;
    arm();
}

QStringList ReminderScheduler::keptAsideCopies() const
{
    return AtomicFile::keptAside(m_path);
}

std::optional<qint64> ReminderScheduler::nextFiringMs(int id) const
{
    // Does not load: before load every id answers none.
    const auto it = m_entries.constFind(id);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return it->nextMs;
}

void ReminderScheduler::arm()
{
    m_timer.stop();
    if (m_entries.isEmpty())
        return;
    qint64 soonest = std::numeric_limits<qint64>::max();
    for (const Entry &e : std::as_const(m_entries))
        soonest = std::min(soonest, e.nextMs);
    // An overdue firing gives 0 and fires at once. One an hour off with maxWaitMs 60000 sleeps 60
    // s, finds nothing due and arms again. The clamp also keeps the value within int.
    const qint64 wait = std::clamp<qint64>(soonest - m_nowMs(), 0, m_maxWaitMs);
    m_timer.start(int(wait));
}

void ReminderScheduler::wake()
{
    const qint64 now = m_nowMs();
    // A wake-up late by several intervals (a suspend) fires once and goes on from now.
    QList<int> due;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->nextMs <= now) {
            due << it.key();
            // Counted from now, so a wake late by several intervals fires once.
            it->nextMs = nextAfter(*it, now);
        }
    }
    std::sort(due.begin(), due.end());
    // Armed before the signals, so a handler that calls repeat or remove starts from a consistent
    // schedule.
    arm();
    for (int id : due)
        Q_EMIT fired(id);
}

} // namespace norvel
