#pragma once

#include "core/utils/date_time.h"
#include "services/firestore_sync_service.h"
#include "services/sync_state.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace norvel {

class MeetingNoteRepository;

// A sync attempt that stopped before writing anything back: the coordinator went away, or the account
// changed or could not be confirmed. The text is the outcome's error.
class SyncInterruptedException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Runs one cloud sync at a time for every flow (automatic, Notes tab, More tab): fetch, merge, write the
// notes this device has newer, write back. A request made while a sync runs joins it and gets its outcome
// when the running sync covers it (its languages and at least as many attempts) and has not read the
// notes yet; otherwise it runs next, so an edit made before the request is in the sync it is told about.
//
// The write-back touches only what the merge changed (notes the cloud's copy won, notes only the cloud
// has) and only when the stored note is still the value the merge saw, so an edit, a star or a job's
// result that lands while the upload runs is never overwritten, and a note trashed meanwhile stays trashed.
class SyncCoordinator : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        bool ok = false;
        int uploaded = 0;
        int fetched = 0;
        int failedUploads = 0;
        int skippedWriteBacks = 0; // stored notes that changed while the sync ran
        FirestoreSyncService::Refusal refusal = FirestoreSyncService::Refusal::None;
        QList<FirestoreSyncService::NoteRef> notUploaded; // over the store's document limit
        QStringList notWritten; // newer here than in the cloud, left behind by a refused or fetch-only upload
        QStringList trashedNotInCloud; // in the trash here, absent from the cloud
        DateTime startedAt; // when the local notes were read
        bool fetchOnly = false; // this copy is outdated: it fetched and wrote nothing
        QString error; // the failure's text when a step threw
    };

    struct Collaborators
    {
        std::function<FirestoreSyncService &()> service;
        std::function<MeetingNoteRepository &()> repository;
        std::function<void()> reloadNotes;
        std::function<std::optional<QString>()> uid;
        // Which sign-in is current (CloudAuth::generation): it changes at every sign-in and sign-out, so an
        // account signed out and in again during a sync counts as a change. Empty: it never changes.
        std::function<quint64()> generation;
        // Completes with true once local data belongs to uid (the wipe guard has settled for it).
        std::function<QCoro::Task<bool>(QString uid)> readyFor;
        // True when this copy is older than the account's newest version: it must not write cloud notes.
        std::function<bool()> outdated;
        std::function<void(SyncState)> setState;
        // After a successful sync: the time its local notes were read (an edit after it is not in the
        // cloud) and the notes the cloud does not hold (too large, left behind by a refused or fetch-only
        // upload, or in the trash here and not in the cloud).
        std::function<QCoro::Task<void>(DateTime startedAt, QStringList notUploaded)> markSynced;
        // Waits between attempts; empty: a timer. Tests pass one that returns at once.
        std::function<QCoro::Task<void>(int ms)> sleep;
        // Told the outcome of each sync that ran, once its state is set (may be empty).
        std::function<void(const Outcome &)> finished;
    };

    struct Request
    {
        QStringList allowedLangs{QStringLiteral("__source__")};
        // A failed run (an exception) is tried once more after each of these waits.
        QList<int> retryDelaysMs;
    };

    explicit SyncCoordinator(Collaborators with, QObject *parent = nullptr);

    [[nodiscard]] QCoro::Task<Outcome> sync(Request request);
    [[nodiscard]] QCoro::Task<Outcome> sync(); // the source fields only, one attempt
    bool isRunning() const { return m_running != nullptr; }
    // Replaces the wait between attempts (tests record the waits instead of sleeping).
    void setSleep(std::function<QCoro::Task<void>(int ms)> sleep) { m_with.sleep = std::move(sleep); }

    // Sign-out: no new sync starts until endSignOut(), and the running one (if any) writes nothing more to
    // the cloud and is waited for, so nothing writes notes back into the store while or after it is wiped.
    [[nodiscard]] QCoro::Task<void> beginSignOut();
    void endSignOut();
    bool signingOut() const { return m_signingOut > 0; }

private:
    // The sign-in a sync began for. Every write of the sync goes under its uid, and only while it holds.
    struct Pin
    {
        std::optional<QString> uid;
        quint64 generation = 0;
    };
    Pin pinNow() const;
    // The pinned sign-in is still the current one and no sign-out has begun.
    bool holds(const Pin &pin) const;
    [[nodiscard]] QCoro::Task<Outcome> runOnce(const Request &request, int attempt, Pin pin);
    int writeBack(const QList<MeetingNote> &local, const QList<MeetingNote> &trashed, const QList<MeetingNote> &merged,
                  const QString &uid);
    static bool covers(const Request &running, const Request &asked);

    Collaborators m_with;
    std::shared_ptr<QPromise<Outcome>> m_running;
    Request m_runningRequest;
    bool m_notesRead = false; // the running attempt has listed the local notes
    int m_signingOut = 0;
};

} // namespace norvel
