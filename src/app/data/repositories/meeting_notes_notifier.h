#pragma once

#include "core/utils/async_value.h"
#include "core/utils/notifier.h"
#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPromise>

#include <functional>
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
    // What the list reaches outside itself; each is looked up when used.
    struct Collaborators
    {
        std::function<MeetingNoteRepository &()> repository;
        // Takes the "processing complete" notification away; never fails.
        std::function<QCoro::Task<void>()> cancelProcessingComplete;
        // Deletes a note's cloud copy; a failure is thrown.
        std::function<std::function<QCoro::Task<void>(QString noteId)>()> cloudNoteDeleter;
        // Called with the notes whose cloud copy goes, once per action: those still on this device are
        // marked as not in the cloud (restored later, they are not backed up), and ids of notes no longer
        // here are forgotten. Never fails.
        std::function<QCoro::Task<void>(QStringList ids)> markNotInCloud;
    };

    explicit MeetingNotesNotifier(Collaborators collaborators);
    ~MeetingNotesNotifier() override;

    // Starts the start-up sequence (load, stale-processing sweep, compressed-audio repair, migration)
    // without waiting for it.
    void build();
    // Publishes the repository's live notes at once.
    void load();

    [[nodiscard]] QCoro::Task<std::optional<MeetingNote>> createNote(MeetingNote note);
    [[nodiscard]] QCoro::Task<void> updateNote(QString id, MeetingNote::Changes changes);
    [[nodiscard]] QCoro::Task<void> deleteNote(QString id, bool fromCloud = true);
    // Moves these notes to the trash together, as one action.
    [[nodiscard]] QCoro::Task<void> deleteNotes(QStringList ids, bool fromCloud = true);
    [[nodiscard]] QCoro::Task<void> restoreNote(QString id);
    [[nodiscard]] QCoro::Task<void> permanentDeleteNote(QString id);
    [[nodiscard]] QCoro::Task<void> emptyTrash();
    [[nodiscard]] QCoro::Task<void> togglePin(QString id);
    [[nodiscard]] QCoro::Task<void> toggleStar(QString id);
    [[nodiscard]] QCoro::Task<void> removeTagFromAllNotes(QString tag);
    QList<MeetingNote> listDeleted();

    // Resolves when the start-up sequence has published (tests and callers that need the full list).
    [[nodiscard]] QCoro::Task<void> ready();

    static const QString interruptedStage; // "Interrupted — tap to retry"

Q_SIGNALS:
    void startupFinished();
    // The set of trashed notes changed in the store; the live list may be published only later (after
    // a cloud deletion), or not at all when it is unchanged.
    void trashChanged();

private:
    [[nodiscard]] QCoro::Task<void> loadFromDiskSequence();
    void sweepStaleProcessing(MeetingNoteRepository &repo);
    // Points a note whose WAV is gone at the M4A made from it.
    void takeUpCompressedAudio(MeetingNoteRepository &repo);
    void migrateTranscriptsByLangToVariants(MeetingNoteRepository &repo);
    [[nodiscard]] QCoro::Task<void> cancelProcessingComplete();
    [[nodiscard]] QCoro::Task<bool> deleteCloudCopy(QString id, QString failurePrefix);
    [[nodiscard]] QCoro::Task<void> markNotInCloud(QStringList ids);

    MeetingNoteRepository &repo();

    Collaborators m_with;
    bool m_started = false;
    bool m_ready = false;
    std::shared_ptr<QPromise<void>> m_readyPromise;
};

} // namespace norvel
