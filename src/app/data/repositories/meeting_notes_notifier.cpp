#include "data/repositories/meeting_notes_notifier.h"

#include "core/utils/log.h"
#include "core/utils/recording_file.h"
#include "core/utils/unawaited.h"
#include "data/repositories/meeting_note_repository.h"

#include <QCoro/QCoroFuture>

namespace norvel {

const QString MeetingNotesNotifier::interruptedStage = QStringLiteral("Interrupted — tap to retry");

namespace {

bool blank(const std::optional<QString> &s)
{
    return !s || s->trimmed().isEmpty();
}

// A note still carrying one of these tags never got past its recording.
bool hasPendingTag(const MeetingNote &n)
{
    return n.tags().contains(QStringLiteral("recording")) || n.tags().contains(QStringLiteral("recovered"));
}

} // namespace

MeetingNotesNotifier::MeetingNotesNotifier(Collaborators collaborators)
    : Notifier<NoteListState>(NoteListState::loading()),
      m_with(std::move(collaborators)),
      m_readyPromise(std::make_shared<QPromise<void>>())
{
    m_readyPromise->start();
}

MeetingNotesNotifier::~MeetingNotesNotifier()
{
    if (!m_ready)
        m_readyPromise->finish();
}

MeetingNoteRepository &MeetingNotesNotifier::repo()
{
    return m_with.repository();
}

void MeetingNotesNotifier::build()
{
    if (m_started)
        return;
    m_started = true;
    unawaited(loadFromDiskSequence());
}

QCoro::Task<void> MeetingNotesNotifier::loadFromDiskSequence()
{
    QPointer<MeetingNotesNotifier> self(this);
    co_await repo().loadFromDisk();
    if (!self)
        co_return;
    MeetingNoteRepository &r = repo();
    // Notes of a note file that could be read only later join the list then.
    connect(&r, &MeetingNoteRepository::notesAdded, this, &MeetingNotesNotifier::load, Qt::UniqueConnection);
    sweepStaleProcessing(r);
    takeUpCompressedAudio(r);
    migrateTranscriptsByLangToVariants(r);
    load();
    m_ready = true;
    m_readyPromise->finish();
    Q_EMIT startupFinished();
}

QCoro::Task<void> MeetingNotesNotifier::ready()
{
    QFuture<void> done = m_readyPromise->future();
    co_await done;
}

void MeetingNotesNotifier::sweepStaleProcessing(MeetingNoteRepository &r)
{
    // Jobs live only in memory: every processing note the first load found is an orphan, whatever its
    // age. Notes written since, and every note at a later rebuild, keep the one-hour rule.
    const QSet<QString> orphans = r.claimStartupOrphans();
    const DateTime now = DateTime::nowLocal();
    const qint64 cutoffUs = now.toEpochUs() - qint64(3600) * 1000000;
    int interrupted = 0;
    int cleared = 0;
    for (const MeetingNote &n : r.listStartupCandidates()) {
        if (!n.processing()) {
            // A finished note whose compression the program did not live to end: it keeps the file it names.
            if (n.id() && n.processingStage() == MeetingNoteRepository::compressingStage) {
                r.updateWithoutStamp(*n.id(), MeetingNote::Changes::processingEnded());
                ++cleared;
            }
            continue;
        }
        const std::optional<DateTime> &ref = n.updatedDate() ? n.updatedDate() : n.createdDate();
        if (!n.id())
            continue;
        if (!orphans.contains(*n.id()) && ref && ref->toEpochUs() > cutoffUs)
            continue;
        const bool empty = n.transcriptIsBlank() && blank(n.title()) && blank(n.summary());
        if (empty || hasPendingTag(n)) {
            r.updateWithoutStamp(*n.id(), MeetingNote::Changes::processingEnded(interruptedStage));
            ++interrupted;
        } else {
            r.updateWithoutStamp(*n.id(), MeetingNote::Changes::processingEnded());
            ++cleared;
        }
    }
    if (interrupted + cleared > 0)
        logLine(QStringLiteral("[MeetingNotes] Stale-processing sweep: %1 interrupted, %2 silent-clear")
                    .arg(interrupted)
                    .arg(cleared));
}

void MeetingNotesNotifier::takeUpCompressedAudio(MeetingNoteRepository &r)
{
    // A program that ended between compressing a recording and saving the note that names the copy
    // left the note naming the WAV it had already deleted.
    int repointed = 0;
    for (const QList<MeetingNote> &notes : {r.listAll(), r.listDeleted()}) {
        for (const MeetingNote &n : notes) {
            if (!n.id() || !n.localAudioPath())
                continue;
            const std::optional<QString> m4a = RecordingFile::compressedReplacement(*n.localAudioPath());
            if (!m4a)
                continue;
            // The device's own upkeep, as the sweep: no edit of the note.
            r.updateWithoutStamp(*n.id(), {.localAudioPath = *m4a});
            ++repointed;
        }
    }
    if (repointed > 0)
        logLine(QStringLiteral("[MeetingNotes] Took up the compressed audio of %1 note(s) whose WAV is gone")
                    .arg(repointed));
}

void MeetingNotesNotifier::migrateTranscriptsByLangToVariants(MeetingNoteRepository &r)
{
    int migrated = 0;
    for (const MeetingNote &n : r.listStartupCandidates()) {
        if (!n.id() || n.transcriptsByLang().isEmpty())
            continue;
        OrderedMap<NoteVariant> variants = n.variantsByLang();
        bool added = false;
        for (const auto &[code, text] : n.transcriptsByLang()) {
            if (variants.contains(code) || text.isEmpty())
                continue;
            variants.insert(code,
                            NoteVariant{.transcript = text,
                                        .title = n.title(),
                                        .summary = n.summary(),
                                        .points = n.points(),
                                        .participants = n.participants(),
                                        .tags = n.tags(),
                                        .category = n.category(),
                                        .structuredTranslated = false});
            added = true;
        }
        if (added) {
            // The same content in its newer form: no edit, so another device's later edit still wins.
            r.updateWithoutStamp(*n.id(), {.variantsByLang = variants});
            ++migrated;
        }
    }
    if (migrated > 0)
        logLine(QStringLiteral("[MeetingNotes] Migrated transcripts_by_lang → variants_by_lang for %1 note(s)")
                    .arg(migrated));
}

void MeetingNotesNotifier::load()
{
    setState(NoteListState::data(repo().listAll()));
}

QCoro::Task<std::optional<MeetingNote>> MeetingNotesNotifier::createNote(MeetingNote note)
{
    const MeetingNote stored = repo().create(note);
    load();
    co_return stored;
}

QCoro::Task<void> MeetingNotesNotifier::updateNote(QString id, MeetingNote::Changes changes)
{
    const auto updated = repo().update(id, std::move(changes));
    if (updated)
        load();
    co_return;
}

QCoro::Task<void> MeetingNotesNotifier::deleteNote(QString id, bool fromCloud)
{
    return deleteNotes(QStringList(id), fromCloud);
}

QCoro::Task<void> MeetingNotesNotifier::deleteNotes(QStringList ids, bool fromCloud)
{
    QPointer<MeetingNotesNotifier> self(this);
    co_await cancelProcessingComplete();
    if (!self)
        co_return;
    bool trashed = false;
    for (const QString &id : std::as_const(ids))
        trashed = repo().remove(id) || trashed;
    if (trashed)
        Q_EMIT trashChanged();
    if (fromCloud) {
        // Marked first, and also when a deletion then fails, which only costs a warning until the next sync.
        co_await markNotInCloud(ids);
        if (!self)
            co_return;
        for (const QString &id : std::as_const(ids)) {
            co_await deleteCloudCopy(id, QStringLiteral("[Notes] Cloud delete failed: "));
            if (!self)
                co_return;
        }
    }
    load();
}

QCoro::Task<void> MeetingNotesNotifier::restoreNote(QString id)
{
    repo().restore(id);
    load();
    co_return;
}

QCoro::Task<void> MeetingNotesNotifier::permanentDeleteNote(QString id)
{
    QPointer<MeetingNotesNotifier> self(this);
    co_await cancelProcessingComplete();
    if (!self)
        co_return;
    const auto note = repo().getById(id);
    if (repo().permanentDelete(id))
        Q_EMIT trashChanged();
    if (note && note->localAudioPath() && !repo().holdsAudio(*note->localAudioPath())) {
        const auto r = RecordingFile::remove(*note->localAudioPath(), QStringLiteral("[Notes] "));
        if (r.outcome == RecordingFile::Removal::Removed)
            logLine(QStringLiteral("[Notes] Freed %1KB audio for permanent-deleted %2")
                        .arg((r.bytes + 512) / 1024)
                        .arg(id));
        else if (r.outcome == RecordingFile::Removal::Failed)
            logLine(QStringLiteral("[Notes] Failed to free audio for %1: %2").arg(id, r.error));
    }
    co_await deleteCloudCopy(id, QStringLiteral("[Notes] Cloud delete failed: "));
    if (!self)
        co_return;
    co_await markNotInCloud(QStringList(id));
    if (!self)
        co_return;
    load();
}

QCoro::Task<void> MeetingNotesNotifier::emptyTrash()
{
    QPointer<MeetingNotesNotifier> self(this);
    // Exactly the notes in the trash now: one trashed while this runs keeps its audio and cloud copy,
    // and one restored meanwhile is left alone.
    const QList<MeetingNote> trashed = repo().listDeleted();
    auto stillTrashed = [this](const MeetingNote &n) {
        if (!n.id())
            return false;
        const auto current = repo().getById(*n.id());
        return current && current->deletedAt().has_value();
    };
    QStringList cloudDeleted;
    for (const MeetingNote &n : trashed) {
        if (!stillTrashed(n))
            continue;
        cloudDeleted.append(*n.id());
        co_await deleteCloudCopy(*n.id(), QStringLiteral("[Notes] Cloud delete failed for %1: ").arg(*n.id()));
        if (!self)
            co_return;
    }
    // Audio goes only now, after the last await, and only for notes still in the trash: a note restored
    // while the cloud copies were being deleted keeps its recording, and so does any other note that
    // plays the same file.
    QList<QString> audio;
    QList<MeetingNote> idless;
    for (const MeetingNote &n : trashed) {
        if (!n.id()) {
            audio.append(n.localAudioPath().value_or(QString()));
            idless.append(n); // cannot be named; removed as the very value that was listed
        } else if (stillTrashed(n)) {
            audio.append(repo().getById(*n.id())->localAudioPath().value_or(QString()));
            repo().permanentDelete(*n.id());
        }
    }
    if (!idless.isEmpty())
        repo().removeTrashedValues(idless);
    for (const QString &path : std::as_const(audio)) {
        if (path.isEmpty() || repo().holdsAudio(path))
            continue;
        const auto r = RecordingFile::remove(path, QStringLiteral("[Notes] "));
        if (r.outcome == RecordingFile::Removal::Failed)
            logLine(QStringLiteral("[Notes] emptyTrash failed to free audio: ") + r.error);
    }
    Q_EMIT trashChanged();
    // One mark for the whole trash: a note restored meanwhile stays marked, the ids of those gone leave the list.
    co_await markNotInCloud(cloudDeleted);
    if (!self)
        co_return;
    load();
}

QCoro::Task<void> MeetingNotesNotifier::togglePin(QString id)
{
    const auto n = repo().getById(id);
    if (!n)
        co_return;
    repo().update(id, {.pinned = !n->pinned()});
    load();
}

QCoro::Task<void> MeetingNotesNotifier::toggleStar(QString id)
{
    const auto n = repo().getById(id);
    if (!n)
        co_return;
    repo().update(id, {.starred = !n->starred()});
    load();
}

QCoro::Task<void> MeetingNotesNotifier::removeTagFromAllNotes(QString tag)
{
    int count = 0;
    for (const MeetingNote &n : repo().listAll()) {
        if (!n.id() || !n.tags().contains(tag))
            continue;
        QStringList rest = n.tags();
        rest.removeAll(tag);
        repo().update(*n.id(), {.tags = rest});
        ++count;
    }
    if (count > 0) {
        logLine(QStringLiteral("[MeetingNotes] removeTagFromAllNotes: removed \"%1\" from %2 note(s)")
                    .arg(tag, QString::number(count)));
        load();
    }
    co_return;
}

QList<MeetingNote> MeetingNotesNotifier::listDeleted()
{
    return repo().listDeleted();
}

QCoro::Task<void> MeetingNotesNotifier::cancelProcessingComplete()
{
    // Never fails: the service logs its own failures.
    co_await m_with.cancelProcessingComplete();
}

QCoro::Task<void> MeetingNotesNotifier::markNotInCloud(QStringList ids)
{
    if (m_with.markNotInCloud)
        co_await m_with.markNotInCloud(std::move(ids));
}

QCoro::Task<bool> MeetingNotesNotifier::deleteCloudCopy(QString id, QString failurePrefix)
{
    // Copied out first: the provider may be rebuilt while the deletion is under way.
    const auto deleteNote = m_with.cloudNoteDeleter();
    QString error;
    try {
        co_await deleteNote(id);
        co_return true;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    logLine(failurePrefix + error);
    co_return false;
}

} // namespace norvel
