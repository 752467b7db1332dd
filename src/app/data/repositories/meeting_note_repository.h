#pragma once

#include "data/models/meeting_note.h"
#include "data/repositories/note_file_store.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace norvel {

// The single owner of the note list and of the note file. Reads and changes act on memory at once;
// the whole list is written behind them by a coalescing save chain whose encoding and writing run on
// a worker thread from an immutable snapshot of the list.
class MeetingNoteRepository : public QObject
{
    Q_OBJECT
public:
    // folder: where norvel_notes.json lives; empty means norvel_data in the application-support folder.
    explicit MeetingNoteRepository(QString folder = {}, QObject *parent = nullptr);
    ~MeetingNoteRepository() override;

    // Reads the note file once per repository (on a worker); later calls wait for that first load.
    [[nodiscard]] QCoro::Task<void> loadFromDisk();

    QList<MeetingNote> listAll(); // live notes, newest createdDate first (none counts as 2000-01-01)
    // The live notes, in listAll's order, that are processing or still hold transcripts_by_lang: what
    // the start-up sweep and migration look at. Picked on the loader while nothing has changed since.
    QList<MeetingNote> listStartupCandidates();
    QList<MeetingNote> listDeleted(); // trashed notes, newest deletedAt first
    std::optional<MeetingNote> getById(const QString &id);
    // Whether a note, live or trashed, still plays this audio file.
    bool holdsAudio(const QString &path);

    // The signed-in account: new notes are its own, and its edits make another account's note nobody's.
    void setAccount(std::optional<QString> uid) { m_account = std::move(uid); }

    // Stores a copy with a new id, owned by the signed-in account unless it has an owner, updatedDate = now (with this zone's offset), createdDate and
    // recordedAt kept or now; first in order.
    // Throws FileWriteException while a failure is set for tests.
    MeetingNote create(const MeetingNote &note);
    // Makes every create fail with this message until cleared, so callers' failure paths can be tested.
    void setCreateFailureForTesting(std::optional<QString> message) { m_createFailure = std::move(message); }
    // Applies the changes. Its id, duration, recordedAt, audioUrl, createdDate and deletedAt are left as
    // they are, whatever the change says. updatedDate becomes now, with this zone's offset, only when
    // what the cloud copy carries changed: the sync takes the newer copy, and a device that only
    // processed a note must not win over another device's edit.
    std::optional<MeetingNote> update(const QString &id, MeetingNote::Changes changes);
    // The same, and updatedDate stays whatever changed: the device's own upkeep of its notes (the
    // start-up sweep, moving an older stored form) is nobody's edit.
    std::optional<MeetingNote> updateWithoutStamp(const QString &id, MeetingNote::Changes changes);
    void upsert(const MeetingNote &note);
    // Makes uid (empty: nobody) the owner of these notes; nobody's edit, so nothing else changes.
    void setOwner(const QSet<QString> &ids, const QString &uid);
    bool remove(const QString &id); // moves the note to the trash
    bool restore(const QString &id);
    bool permanentDelete(const QString &id);
    void emptyTrash();
    // Deletes the twin and the file, then empties the list and waits for the save chain; answers the
    // notes it erased, live and trashed. With `only`, the notes with other ids stay: the file is written
    // with them alone. A write that is already running finishes first, so it cannot bring the old notes
    // back. Throws when the file could not be deleted or written: the list and the file then stay as
    // they were.
    [[nodiscard]] QCoro::Task<QList<MeetingNote>> wipeAll(std::optional<QSet<QString>> only = std::nullopt);

    // Completes when every save scheduled so far has finished, successfully or not.
    [[nodiscard]] QCoro::Task<void> pendingSave();
    // The same, answering whether every change made before the call is now on disk.
    [[nodiscard]] QCoro::Task<bool> changesOnDisk();

    // Why the latest save did not happen: the system's reason ("No space left on device") with its error
    // number, or a note file that has not been read yet, whose notes a save would write over (saves then
    // wait until it reads). None once a save has succeeded.
    struct SaveFailure
    {
        QString reason;
        bool fileUnread = false;
        int code = 0; // errno of the step that failed; 0 when unknown

        enum class Cause { diskFull, readOnly, noPermission, fileUnread, other };
        Cause cause() const;
    };
    std::optional<SaveFailure> saveFailure() const { return m_saveFailure; }
    // While a failure stands, the save is tried again by itself after `firstMs`, the wait doubling after
    // each failed try up to `maxMs`; a change still saves at once. A save that goes through starts over.
    void setRetryDelays(int firstMs, int maxMs);
    const QTimer &retryTimer() const { return m_retryTimer; }
    // Shown on a finished note while its recording is compressed; the start clears it from a note whose
    // compression the program did not live to end.
    static const QString compressingStage; // "Compressing audio (on-device)"
    static constexpr int defaultRetryFirstMs = 2000;
    static constexpr int defaultRetryMaxMs = 60000;
    // Changes in memory that are not known to be on disk yet.
    bool hasUnsavedChanges() const { return m_dirty || m_writing; }
    // Writes once more now, also when the last write failed and nothing changed since; true when every
    // change made before the call is on disk.
    [[nodiscard]] QCoro::Task<bool> saveAgain();
    // Where a note file that could not be read was set aside; empty when none was.
    QString keptAsidePath() const { return m_keptAside; }
    // Every copy of the note file or its twin that a load kept aside, in this run or an earlier one.
    QStringList keptAsideCopies();

    QString filePath();
    // Ids of the notes the first load found marked processing and that nothing has changed since: no job
    // survives a start, so these are orphans whatever their age. Empty after the first call.
    QSet<QString> claimStartupOrphans();
    // Removes the trashed notes among these very values (a trashed note without id cannot be named);
    // schedules a save.
    void removeTrashedValues(const QList<MeetingNote> &values);

Q_SIGNALS:
    void saveProgressed();
    void saveFailureChanged();
    void noteFileKeptAside(const QString &path);
    // The notes of a note file that could be read only after changes had begun joined the list.
    void notesAdded();

private:
    struct LoadOutcome
    {
        std::optional<QList<MeetingNote>> notes;
        NoteFileStore::LoadReport report;
        QList<MeetingNote> live; // listAll of these notes
        QList<MeetingNote> processing; // those marked processing, with an id
        QList<MeetingNote> startupCandidates; // listStartupCandidates of these notes
    };

    struct WriteOutcome
    {
        QString error; // empty when written
        QString reason; // the system's part of the error
        int code = 0; // its errno, when known
        bool fileUnread = false; // refused: the note file is still unread
        bool fileRead = false; // the note file, unread until now, was read before this write
        std::optional<QList<MeetingNote>> fileNotes;
        QString keptAside;
    };

    void ensureLoaded();
    std::optional<MeetingNote> apply(const QString &id, MeetingNote::Changes changes, bool mayStamp);
    void addFileNotes(const QList<MeetingNote> &fileNotes);
    void setSaveFailure(std::optional<SaveFailure> failure);
    void startLoad();
    void applyLoad();
    qsizetype indexOf(const QString &id) const;
    // Puts a new value in place of m_notes[i], keeping the cached live list current.
    void replaceAt(qsizetype i, const MeetingNote &next);
    void scheduleSave();
    [[nodiscard]] QCoro::Task<void> waitForLinks(quint64 target);
    void releaseWaiters(bool all);
    void runLinks();
    void onWriteFinished(const WriteOutcome &outcome);
    void retryAfterFailure();
    NoteFileStore &store();

    QList<MeetingNote> m_notes;
    // listAll's result, kept until a change moves a note in or out of it or changes its order: a
    // change to one note then costs a pointer scan instead of a sort of the library.
    std::optional<QList<MeetingNote>> m_live;
    std::optional<NoteFileStore> m_store;
    QString m_folder;

    enum class LoadState { NotStarted, Loading, Loaded };
    LoadState m_loadState = LoadState::NotStarted;
    QFuture<LoadOutcome> m_loadFuture;

    bool m_fileUnread = false; // the note file may hold notes not in the list: nothing is written
    QString m_keptAside;
    std::optional<SaveFailure> m_saveFailure;
    bool m_dirty = false;
    bool m_writing = false;
    bool m_linkQueued = false;
    bool m_holdWrites = false; // a wipe waits for the running write
    std::optional<QString> m_createFailure;
    std::optional<QString> m_account;
    quint64 m_scheduledLinks = 0;
    quint64 m_finishedLinks = 0;
    quint64 m_writingLinks = 0; // the links whose changes the running write holds
    quint64 m_savedLinks = 0; // the links whose changes are on disk
    QList<MeetingNote> m_loadedProcessing; // until claimStartupOrphans
    std::optional<QList<MeetingNote>> m_startupCandidates; // until the first change

    struct Waiter
    {
        quint64 target;
        std::shared_ptr<QPromise<void>> promise;
    };
    std::vector<Waiter> m_waiters;

    QTimer m_retryTimer;
    int m_retryFirstMs = defaultRetryFirstMs;
    int m_retryMaxMs = defaultRetryMaxMs;
    int m_retryDelayMs = defaultRetryFirstMs; // the wait before the next try

    QThreadPool m_worker;
    QFutureWatcher<WriteOutcome> m_writeWatcher;
};

} // namespace norvel
