#pragma once

#include "core/utils/async_value.h"
#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"
#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPromise>
#include <QVariantMap>
#include <optional>

namespace norvel {

class MeetingNoteRepository;

using NoteListState = AsyncValue<QList<MeetingNote>>;

// The application-wide list of live notes, newest created first, and the front door for changes:
// every operation changes the repository and then publishes its live notes again.
class MeetingNotesNotifier : public Notifier<NoteListState>
{
    Q_OBJECT
public:
    explicit MeetingNotesNotifier(ProviderContainer &container);
    ~MeetingNotesNotifier() override;

    // Starts the start-up sequence (load, stale-processing sweep, migration) without waiting for it.
    void build();
    // Publishes the repository's live notes at once.
    void load();

    QCoro::Task<std::optional<MeetingNote>> createNote(MeetingNote note);
    // Throws NoteChangeError for a bad change map; nothing is republished then.
    QCoro::Task<void> updateNote(QString id, QVariantMap changes);
    QCoro::Task<void> deleteNote(QString id, bool fromCloud = true);
    QCoro::Task<void> restoreNote(QString id);
    QCoro::Task<void> permanentDeleteNote(QString id);
    QCoro::Task<void> emptyTrash();
    QCoro::Task<void> togglePin(QString id);
    QCoro::Task<void> toggleStar(QString id);
    QCoro::Task<void> removeTagFromAllNotes(QString tag);
    QList<MeetingNote> listDeleted();

    // Resolves when the start-up sequence has published (tests and callers that need the full list).
    QCoro::Task<void> ready();

    static const QString interruptedStage; // "Interrupted — tap to retry"

Q_SIGNALS:
    void startupFinished();

private:
    QCoro::Task<void> loadFromDiskSequence();
    void sweepStaleProcessing(MeetingNoteRepository &repo);
    void migrateTranscriptsByLangToVariants(MeetingNoteRepository &repo);
    QCoro::Task<void> cancelProcessingComplete();
    QCoro::Task<bool> deleteCloudCopy(QString id, QString failurePrefix);

    MeetingNoteRepository &repo();

    ProviderContainer &m_container;
    bool m_started = false;
    bool m_ready = false;
    std::shared_ptr<QPromise<void>> m_readyPromise;
};

} // namespace norvel
