#include "data/repositories/meeting_note_repository.h"

#include "core/utils/atomic_file.h"
#include "core/utils/log.h"
#include "core/utils/thread_priority.h"
#include "data/models/note_json.h"
#include "data/repositories/note_search.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QThread>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <utility>

namespace norvel {

const QString MeetingNoteRepository::compressingStage = QStringLiteral("Compressing audio (on-device)");

namespace {

const DateTime &year2000()
{
    static const DateTime d = DateTime::local(2000, 1, 1);
    return d;
}

// The notes of m_notes that pass, newest key first. The keys are copied out before sorting: comparing
// through each note's shared fields would touch every note's memory over and over.
template<class Pick, class Key>
QList<MeetingNote> sortedNewestFirst(const QList<MeetingNote> &all, Pick pick, Key key)
{
    struct Entry
    {
        DateTime when;
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(all.size()));
    for (qsizetype i = 0; i < all.size(); ++i)
        if (pick(all[i]))
            entries.push_back({key(all[i]), i});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return DateTime::compare(a.when, b.when) > 0; });
    QList<MeetingNote> out;
    out.reserve(qsizetype(entries.size()));
    for (const Entry &e : entries)
        out.append(all[e.index]);
    return out;
}

QList<MeetingNote> liveNewestFirst(const QList<MeetingNote> &all)
{
    return sortedNewestFirst(
        all, [](const MeetingNote &n) { return !n.deletedAt(); },
        [](const MeetingNote &n) { return n.createdDate() ? *n.createdDate() : year2000(); });
}

QList<MeetingNote> startupCandidatesOf(const QList<MeetingNote> &live)
{
    QList<MeetingNote> out;
    for (const MeetingNote &n : live)
        if (n.processing() || !n.transcriptsByLang().isEmpty()
            || n.processingStage() == MeetingNoteRepository::compressingStage)
            out.append(n);
    return out;
}

// A note file read only after changes had begun: the list began empty, so it holds only what changed
// since the start. A note in both keeps the newer value in the list's place; the file's other notes
// follow. True when the list changed.
bool mergeFileNotes(QList<MeetingNote> &list, const QList<MeetingNote> &fileNotes)
{
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id())
            index.insert(*list[i].id(), i);
    bool changed = false;
    for (const MeetingNote &f : fileNotes) {
        const qsizetype i = f.id() ? index.value(*f.id(), -1) : -1;
        if (i < 0) {
            list.append(f);
            changed = true;
        } else if (f.updatedDate() && (!list[i].updatedDate() || *list[i].updatedDate() < *f.updatedDate())) {
            list[i] = f;
            changed = true;
        }
    }
    return changed;
}

} // namespace

MeetingNoteRepository::MeetingNoteRepository(QString folder, QObject *parent)
    : QObject(parent), m_folder(std::move(folder))
{
    // One thread: the first load and the writes never overlap.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    // Encoding and writing a large library must not take processor time from the interface: the
    // tasks lower their thread's priority themselves.
    connect(&m_writeWatcher, &QFutureWatcher<WriteOutcome>::finished, this,
            [this] { onWriteFinished(m_writeWatcher.result()); });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &MeetingNoteRepository::retryAfterFailure);
}

MeetingNoteRepository::SaveFailure::Cause MeetingNoteRepository::SaveFailure::cause() const
{
    if (fileUnread)
        return Cause::fileUnread;
    switch (code) {
    case ENOSPC:
        return Cause::diskFull;
    case EROFS:
        return Cause::readOnly;
    case EACCES:
    case EPERM:
        return Cause::noPermission;
    default:
        return Cause::other;
    }
}

void MeetingNoteRepository::setRetryDelays(int firstMs, int maxMs)
{
    m_retryFirstMs = firstMs;
    m_retryMaxMs = std::max(firstMs, maxMs);
    m_retryDelayMs = m_retryFirstMs;
}

MeetingNoteRepository::~MeetingNoteRepository()
{
    // Nothing scheduled may be lost at shutdown: let the running write end, then store what is pending.
    m_worker.waitForDone();
    if (m_dirty && m_loadState == LoadState::Loaded && !m_fileUnread) {
        m_dirty = false;
        try {
            store().write(m_notes);
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[Repo] Atomic save failed: ") + QString::fromUtf8(e.what()));
        }
    }
    m_finishedLinks = m_scheduledLinks;
    releaseWaiters(true);
}

NoteFileStore &MeetingNoteRepository::store()
{
    if (!m_store)
        m_store.emplace(m_folder.isEmpty() ? NoteFileStore::defaultFolder() : m_folder);
    return *m_store;
}

QString MeetingNoteRepository::filePath()
{
    return store().filePath();
}

QStringList MeetingNoteRepository::keptAsideCopies()
{
    return store().keptAsideCopies();
}

void MeetingNoteRepository::startLoad()
{
    m_loadState = LoadState::Loading;
    const NoteFileStore s = store();
    m_loadFuture = QtConcurrent::run(&m_worker, [s] {
        threadPriority::makeBackground();
        LoadOutcome outcome;
        outcome.notes = s.load(&outcome.report);
        if (outcome.notes) {
            // What the interface thread would otherwise do first with a large library, done here.
            outcome.live = liveNewestFirst(*outcome.notes);
            outcome.startupCandidates = startupCandidatesOf(outcome.live);
            for (const MeetingNote &n : std::as_const(*outcome.notes))
                if (n.processing() && n.id())
                    outcome.processing.append(n);
            // The search text is made on the worker threads now rather than on the first keystroke.
            noteSearch::prepareSearchText(*outcome.notes);
        }
        return outcome;
    });
}

void MeetingNoteRepository::applyLoad()
{
    if (m_loadState != LoadState::Loading)
        return;
    m_loadState = LoadState::Loaded;
    const LoadOutcome outcome = m_loadFuture.result();
    m_loadFuture = {};
    if (outcome.notes) {
        m_notes = *outcome.notes;
        m_loadedProcessing = outcome.processing;
        m_live = outcome.live;
        m_startupCandidates = outcome.startupCandidates;
    }
    m_fileUnread = outcome.report.unread;
    if (m_fileUnread)
        logLine(QStringLiteral("[Repo] The note file was not read: no save until it has been"));
    if (!outcome.report.keptAside.isEmpty()) {
        m_keptAside = outcome.report.keptAside;
        Q_EMIT noteFileKeptAside(m_keptAside);
    }
}

void MeetingNoteRepository::addFileNotes(const QList<MeetingNote> &fileNotes)
{
    if (!mergeFileNotes(m_notes, fileNotes))
        return;
    m_live.reset();
    m_startupCandidates.reset();
    Q_EMIT notesAdded();
}

void MeetingNoteRepository::setSaveFailure(std::optional<SaveFailure> failure)
{
    const bool same = failure.has_value() == m_saveFailure.has_value()
        && (!failure
            || (failure->reason == m_saveFailure->reason && failure->fileUnread == m_saveFailure->fileUnread
                && failure->code == m_saveFailure->code));
    m_saveFailure = std::move(failure);
    if (!same)
        Q_EMIT saveFailureChanged();
}

void MeetingNoteRepository::ensureLoaded()
{
    // The first load comes before any read or change, so no change is lost to a late load.
    if (m_loadState == LoadState::Loaded)
        return;
    if (m_loadState == LoadState::NotStarted)
        startLoad();
    m_loadFuture.waitForFinished();
    applyLoad();
}

QCoro::Task<void> MeetingNoteRepository::loadFromDisk()
{
    if (m_loadState == LoadState::Loaded)
        co_return;
    if (m_loadState == LoadState::NotStarted)
        startLoad();
    QPointer<MeetingNoteRepository> self(this);
    QFuture<LoadOutcome> future = m_loadFuture;
    co_await future;
    if (self)
        applyLoad();
}

qsizetype MeetingNoteRepository::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_notes.size(); ++i)
        if (m_notes[i].id() == id)
            return i;
    return -1;
}

QList<MeetingNote> MeetingNoteRepository::listAll()
{
    ensureLoaded();
    if (!m_live)
        m_live = liveNewestFirst(m_notes);
    return *m_live;
}

QList<MeetingNote> MeetingNoteRepository::listStartupCandidates()
{
    ensureLoaded();
    // A large library is not walked on the interface thread at start-up; after a change it is.
    return m_startupCandidates ? *m_startupCandidates : startupCandidatesOf(listAll());
}

void MeetingNoteRepository::replaceAt(qsizetype i, const MeetingNote &next)
{
    const MeetingNote previous = std::exchange(m_notes[i], next);
    if (!m_live)
        return;
    // The live list's order depends only on the stored order, the trash state and the created dates:
    // when neither changes, the new value takes the old one's place there too, without a new sort.
    if (previous.deletedAt() || next.deletedAt() || previous.createdDate() != next.createdDate()) {
        m_live.reset();
        return;
    }
    for (qsizetype k = 0; k < m_live->size(); ++k) {
        if (m_live->at(k).isSameValue(previous)) {
            (*m_live)[k] = next;
            return;
        }
    }
    m_live.reset();
}

QList<MeetingNote> MeetingNoteRepository::listDeleted()
{
    ensureLoaded();
    return sortedNewestFirst(
        m_notes, [](const MeetingNote &n) { return n.deletedAt().has_value(); },
        [](const MeetingNote &n) { return *n.deletedAt(); });
}

bool MeetingNoteRepository::holdsAudio(const QString &path)
{
    ensureLoaded();
    return std::any_of(m_notes.cbegin(), m_notes.cend(),
                       [&path](const MeetingNote &n) { return n.localAudioPath() == std::optional<QString>(path); });
}

std::optional<MeetingNote> MeetingNoteRepository::getById(const QString &id)
{
    ensureLoaded();
    const qsizetype i = indexOf(id);
    if (i < 0)
        return std::nullopt;
    return m_notes[i];
}

MeetingNote MeetingNoteRepository::create(const MeetingNote &note)
{
    if (m_createFailure)
        throw FileWriteException(*m_createFailure);
    ensureLoaded();
    const DateTime stamp = DateTime::nowWithOffset();
    const DateTime now = stamp.toLocal();
    MeetingNote stored = note.copyWith({
        .id = std::optional<QString>(QUuid::createUuid().toString(QUuid::WithoutBraces)),
        .recordedAt = std::optional<DateTime>(note.recordedAt().value_or(now)),
        .createdDate = std::optional<DateTime>(note.createdDate().value_or(now)),
        .updatedDate = std::optional<DateTime>(stamp),
        .ownerUid = note.ownerUid() ? note.ownerUid() : m_account,
    });
    m_notes.prepend(stored);
    m_live.reset();
    scheduleSave();
    return stored;
}

std::optional<MeetingNote> MeetingNoteRepository::update(const QString &id, MeetingNote::Changes changes)
{
    return apply(id, std::move(changes), true);
}

std::optional<MeetingNote> MeetingNoteRepository::updateWithoutStamp(const QString &id, MeetingNote::Changes changes)
{
    return apply(id, std::move(changes), false);
}

std::optional<MeetingNote> MeetingNoteRepository::apply(const QString &id, MeetingNote::Changes c, bool mayStamp)
{
    ensureLoaded();
    const qsizetype i = indexOf(id);
    if (i < 0)
        return std::nullopt;
    // Identity, dates, trash state and the recording's own facts are set elsewhere (create, remove,
    // restore, upsert), never by a change.
    c.id.reset();
    c.durationSeconds.reset();
    c.recordedAt.reset();
    c.audioUrl.reset();
    c.createdDate.reset();
    c.deletedAt.reset();
    c.updatedDate.reset();
    MeetingNote next = m_notes[i].copyWith(c);
    // The offset goes with the time, so the edit compares as the instant it was in any zone.
    if (mayStamp && c.setsSyncedField() && !next.sameSyncedContent(m_notes[i])) {
        next = next.copyWith({.updatedDate = std::optional<DateTime>(DateTime::nowWithOffset())});
        // Another account's words in this note: neither account's cloud may have it unasked.
        const std::optional<QString> &owner = next.ownerUid();
        if (owner && !owner->isEmpty() && m_account && *m_account != *owner)
            next = next.copyWith({.ownerUid = QString()});
    }
    replaceAt(i, next);
    scheduleSave();
    return next;
}

void MeetingNoteRepository::setOwner(const QSet<QString> &ids, const QString &uid)
{
    ensureLoaded();
    bool changed = false;
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        const MeetingNote &n = m_notes.at(i);
        if (n.id() && ids.contains(*n.id()) && n.ownerUid() != uid) {
            replaceAt(i, n.copyWith({.ownerUid = uid}));
            changed = true;
        }
    }
    if (changed)
        scheduleSave();
}

void MeetingNoteRepository::upsert(const MeetingNote &note)
{
    ensureLoaded();
    if (!note.id())
        return;
    const qsizetype i = indexOf(*note.id());
    if (i >= 0) {
        replaceAt(i, note);
    } else {
        m_notes.prepend(note);
        m_live.reset();
    }
    scheduleSave();
}

bool MeetingNoteRepository::remove(const QString &id)
{
    ensureLoaded();
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    replaceAt(i, m_notes[i].copyWith({.deletedAt = std::optional<DateTime>(DateTime::nowLocal())}));
    scheduleSave();
    return true;
}

bool MeetingNoteRepository::restore(const QString &id)
{
    ensureLoaded();
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    replaceAt(i, m_notes[i].copyWith({.deletedAt = none<DateTime>}));
    scheduleSave();
    return true;
}

bool MeetingNoteRepository::permanentDelete(const QString &id)
{
    ensureLoaded();
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    m_notes.removeAt(i);
    m_live.reset();
    scheduleSave();
    return true;
}

void MeetingNoteRepository::emptyTrash()
{
    ensureLoaded();
    m_notes.removeIf([](const MeetingNote &n) { return n.deletedAt().has_value(); });
    scheduleSave(); // only trashed notes went: the live list stays as it is
}

QCoro::Task<QList<MeetingNote>> MeetingNoteRepository::wipeAll(std::optional<QSet<QString>> only)
{
    ensureLoaded();
    QPointer<MeetingNoteRepository> self(this);
    // A write under way holds the old notes; deleting the file before it ends would let it come back.
    // No further write may start meanwhile.
    m_holdWrites = true;
    while (m_writing) {
        co_await waitForLinks(m_finishedLinks + 1);
        if (!self)
            co_return {};
    }
    QList<MeetingNote> erased;
    QList<MeetingNote> kept;
    for (const MeetingNote &n : std::as_const(m_notes)) {
        if (only && n.id() && !only->contains(*n.id()))
            kept.append(n);
        else
            erased.append(n);
    }
    try {
        if (kept.isEmpty())
            store().removeFiles();
        else
            store().write(kept);
    } catch (const std::exception &e) {
        // The notes are still on disk: the list stays as it is, so no later save writes an emptied list
        // over them, and the caller must not take the wipe as done.
        logLine(QStringLiteral("[Repo] wipeAll failed to delete file: ") + QString::fromUtf8(e.what()));
        m_holdWrites = false;
        runLinks();
        throw;
    }
    m_notes = kept;
    m_live.reset();
    m_startupCandidates.reset();
    m_dirty = false; // links already waiting write nothing; the notes kept are on disk
    m_savedLinks = m_scheduledLinks;
    m_holdWrites = false;
    runLinks();
    co_await pendingSave();
    co_return erased;
}

void MeetingNoteRepository::retryAfterFailure()
{
    if (!m_saveFailure)
        return;
    logLine(QStringLiteral("[Repo] Trying the failed save again"));
    scheduleSave();
}

QCoro::Task<bool> MeetingNoteRepository::saveAgain()
{
    if (!hasUnsavedChanges())
        co_return true;
    scheduleSave();
    // Changes made meanwhile (a job's progress) are the next save's.
    co_return co_await changesOnDisk();
}

QCoro::Task<void> MeetingNoteRepository::pendingSave()
{
    return waitForLinks(m_scheduledLinks);
}

QCoro::Task<bool> MeetingNoteRepository::changesOnDisk()
{
    const quint64 target = m_scheduledLinks;
    QPointer<MeetingNoteRepository> self(this);
    co_await waitForLinks(target);
    co_return self && self->m_savedLinks >= target;
}

QCoro::Task<void> MeetingNoteRepository::waitForLinks(quint64 target)
{
    if (m_finishedLinks >= target)
        co_return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    m_waiters.push_back({target, std::move(promise)});
    co_await done;
}

void MeetingNoteRepository::releaseWaiters(bool all)
{
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (all || it->target <= m_finishedLinks) {
            it->promise->finish();
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
}

QSet<QString> MeetingNoteRepository::claimStartupOrphans()
{
    ensureLoaded();
    QSet<QString> ids;
    for (const MeetingNote &loaded : std::exchange(m_loadedProcessing, {})) {
        const qsizetype i = loaded.id() ? indexOf(*loaded.id()) : -1;
        // A note written since the load (a job started on it, say) is no orphan of the previous run.
        if (i >= 0 && m_notes[i].isSameValue(loaded))
            ids.insert(*loaded.id());
    }
    return ids;
}

void MeetingNoteRepository::removeTrashedValues(const QList<MeetingNote> &values)
{
    ensureLoaded();
    m_notes.removeIf([&](const MeetingNote &n) {
        if (!n.deletedAt())
            return false;
        for (const MeetingNote &v : values)
            if (n.isSameValue(v))
                return true;
        return false;
    });
    scheduleSave(); // only trashed notes went: the live list stays as it is
}

void MeetingNoteRepository::scheduleSave()
{
    m_startupCandidates.reset(); // every change comes through here
    m_dirty = true;
    ++m_scheduledLinks;
    // No timer: the first link of a burst runs once the current event-loop step is over.
    if (!m_writing && !m_linkQueued && !m_holdWrites) {
        m_linkQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { runLinks(); }, Qt::QueuedConnection);
    }
}

void MeetingNoteRepository::runLinks()
{
    m_linkQueued = false;
    if (m_holdWrites)
        return;
    bool progressed = false;
    while (!m_writing && m_finishedLinks < m_scheduledLinks) {
        if (!m_dirty) {
            ++m_finishedLinks; // nothing left to store for this link
            progressed = true;
            continue;
        }
        m_dirty = false;
        m_writing = true;
        m_writingLinks = m_scheduledLinks;
        // The list is shared, not copied: the worker encodes this immutable snapshot while changes go on.
        const QList<MeetingNote> snapshot = m_notes;
        const NoteFileStore s = store();
        const bool fileUnread = m_fileUnread;
        m_writeWatcher.setFuture(QtConcurrent::run(&m_worker, [s, snapshot, fileUnread]() -> WriteOutcome {
            threadPriority::makeBackground();
            WriteOutcome out;
            QList<MeetingNote> notes = snapshot;
            if (fileUnread) {
                // Its notes must be in what is written: read it first, and write nothing while it cannot be.
                NoteFileStore::LoadReport report;
                out.fileNotes = s.load(&report);
                out.keptAside = report.keptAside;
                if (report.unread) {
                    out.fileUnread = true;
                    out.error = QStringLiteral("the note file has not been read");
                    return out;
                }
                out.fileRead = true;
                if (out.fileNotes)
                    mergeFileNotes(notes, *out.fileNotes);
            }
            try {
                s.write(notes);
            } catch (const FileWriteException &e) {
                out.error = QString::fromUtf8(e.what());
                out.reason = e.reason();
                out.code = e.code();
            } catch (const std::exception &e) {
                out.error = QString::fromUtf8(e.what());
                if (out.error.isEmpty())
                    out.error = QStringLiteral("write failed");
                out.reason = out.error;
            }
            return out;
        }));
    }
    if (progressed) {
        releaseWaiters(false);
        Q_EMIT saveProgressed();
    }
}

void MeetingNoteRepository::onWriteFinished(const WriteOutcome &outcome)
{
    m_writing = false;
    if (outcome.fileRead) {
        m_fileUnread = false;
        logLine(QStringLiteral("[Repo] The note file has been read; saving again"));
        if (outcome.fileNotes)
            addFileNotes(*outcome.fileNotes);
        if (!outcome.keptAside.isEmpty()) {
            m_keptAside = outcome.keptAside;
            Q_EMIT noteFileKeptAside(m_keptAside);
        }
    }
    if (outcome.fileUnread) {
        logLine(QStringLiteral("[Repo] Not saving: the note file has not been read, and its notes would be lost"));
        m_dirty = true;
        setSaveFailure(SaveFailure{{}, true, 0});
    } else if (!outcome.error.isEmpty()) {
        logLine(QStringLiteral("[Repo] Atomic save failed: ") + outcome.error);
        m_dirty = true; // the list in memory stays the truth; a later link or change writes it again
        logLine(QStringLiteral("[Repo] Save chain error swallowed: ") + outcome.error);
        setSaveFailure(SaveFailure{outcome.reason, false, outcome.code});
    } else {
        m_savedLinks = std::max(m_savedLinks, m_writingLinks);
        setSaveFailure(std::nullopt);
    }
    if (m_saveFailure) {
        // Nobody may make another change for a long while: the changes waiting in memory are tried
        // again by themselves, so they reach the disk as soon as it takes them.
        if (!m_retryTimer.isActive()) {
            m_retryTimer.start(m_retryDelayMs);
            m_retryDelayMs = std::min(m_retryDelayMs * 2, m_retryMaxMs);
        }
    } else {
        m_retryTimer.stop();
        m_retryDelayMs = m_retryFirstMs;
    }
    ++m_finishedLinks;
    releaseWaiters(false);
    Q_EMIT saveProgressed();
    runLinks();
}

} // namespace norvel
