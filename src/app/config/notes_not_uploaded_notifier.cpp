/*
 * Keeps the stored list of note ids the cloud lacks, written as a compact JSON array of strings
 * under one preference key, and answers backup questions with it. The parser keeps only the string
 * entries of a stored array, so any other JSON value reads as an empty list. add waits for the
 * stored list to load, drops ids of notes no longer on the device, stamps each newly added id with
 * the current time, and stores once, only if the list changed. The stamps live only in memory and
 * feed addedSince. The static counters combine a note's dates, the last sync time and this list.
 */
#include "config/notes_not_uploaded_notifier.h"

#include "core/utils/clock.h"
#include "core/utils/preference_keys.h"
#include "services/sync_payload_estimator.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace norvel {

NotesNotUploadedNotifier::NotesNotUploadedNotifier()
    : StoredSettingNotifier<QStringList>({}, PrefKeys::notesNotUploaded,
                                         Parser([](const QString &s) -> std::optional<QStringList> {
                                             QStringList ids;
                                             for (const QJsonValue &v : QJsonDocument::fromJson(s.toUtf8()).array()) {
                                                 if (v.isString())
                                                     ids.append(v.toString());
                                             }
                                             return ids;
                                         }))
{ }

QCoro::Task<void> NotesNotUploadedNotifier::update(QStringList ids)
{
    // An empty list hands publishAndStore no text at all rather than the text of an empty array.
    std::optional<QString> stored;
    if (!ids.isEmpty())
        stored = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
    return publishAndStore(std::move(ids), std::move(stored));
}

QCoro::Task<void> NotesNotUploadedNotifier::add(QStringList ids, std::function<bool(const QString &id)> stillHere)
{
    // The notifier may be destroyed while this coroutine waits for loaded; the guarded pointer
    // turns null then, so nothing after a resume touches freed members.
    QPointer<NotifierBase> self(this);
    while (self && !isLoaded())
        co_await qCoro(self.data(), &NotifierBase::loaded);
    if (!self)
        co_return;
    // A note gone from this device is no longer a sync's concern either.
    m_addedAtUs.removeIf([&stillHere](QHash<QString, qint64>::iterator it) { return !stillHere(it.key()); });
    const qint64 now = Clock::nowUs();
    QStringList next;
    // Entries named again in ids are skipped here and re-appended by the second loop with a fresh
    // stamp: state [a, b] with ids [b, c] gives [a] here, then [a, b, c] with b and c stamped now.
    for (const QString &kept : state()) {
        if (!ids.contains(kept) && stillHere(kept))
            next.append(kept);
    }
    for (const QString &id : std::as_const(ids)) {
        if (next.contains(id) || !stillHere(id))
            continue;
        m_addedAtUs.insert(id, now);
        next.append(id);
    }
    if (next != state())
        co_await update(std::move(next));
}

QStringList NotesNotUploadedNotifier::addedSince(const DateTime &time) const
{
    QStringList ids;
    for (auto it = m_addedAtUs.cbegin(); it != m_addedAtUs.cend(); ++it) {
        // The bound is inclusive: an id stamped at exactly this time counts as added since it.
        if (it.value() >= time.toEpochUs())
            ids.append(it.key());
    }
    return ids;
}

bool NotesNotUploadedNotifier::isBackedUp(const MeetingNote &n, const std::optional<DateTime> &lastSync,
                                          const QStringList &notUploaded)
{
    // The last change is the update date, or the creation date for a note never updated; a note
    // with neither date is never backed up.
    const std::optional<DateTime> &changed = n.updatedDate() ? n.updatedDate() : n.createdDate();
    return !n.localOnly() && !SyncPayloadEstimator::isEmptyNote(n) && lastSync && changed
        && changed->toEpochUs() <= lastSync->toEpochUs() && !notUploaded.contains(n.id().value_or(QString()));
}

int NotesNotUploadedNotifier::countNotBackedUp(const QList<MeetingNote> &notes, const std::optional<DateTime> &lastSync,
                                               const QStringList &notUploaded)
{
    return int(std::count_if(notes.begin(), notes.end(),
                             [&](const MeetingNote &n) { return !isBackedUp(n, lastSync, notUploaded); }));
}

int NotesNotUploadedNotifier::countAtRisk(const QList<MeetingNote> &notes, const std::optional<DateTime> &lastSync,
                                          const QStringList &notUploaded)
{
    return int(std::count_if(notes.begin(), notes.end(), [&](const MeetingNote &n) {
        // The same test as countNotBackedUp, but notes with a deletedAt, those in the trash, are
        // not counted.
        return !n.deletedAt() && !isBackedUp(n, lastSync, notUploaded);
    }));
}

} // namespace norvel
