#include "services/sync_coordinator.h"

#include "core/l10n/app_tr.h"
#include "core/utils/log.h"
#include "data/repositories/meeting_note_repository.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QHash>
#include <QPointer>

namespace norvel {

namespace {
const char *const kAccountChanged = "the account changed during the sync";
} // namespace

SyncCoordinator::SyncCoordinator(Collaborators with, QObject *parent) : QObject(parent), m_with(std::move(with))
{ }

SyncCoordinator::Pin SyncCoordinator::pinNow() const
{
    return Pin{m_with.uid(), m_with.generation ? m_with.generation() : 0};
}

bool SyncCoordinator::holds(const Pin &pin) const
{
    return m_signingOut == 0 && m_with.uid() == pin.uid
        && (!m_with.generation || m_with.generation() == pin.generation);
}

QCoro::Task<SyncCoordinator::Outcome> SyncCoordinator::sync()
{
    return sync(Request{});
}

bool SyncCoordinator::covers(const Request &running, const Request &asked)
{
    for (const QString &lang : asked.allowedLangs) {
        if (!running.allowedLangs.contains(lang))
            return false;
    }
    return asked.retryDelaysMs.size() <= running.retryDelaysMs.size();
}

QCoro::Task<SyncCoordinator::Outcome> SyncCoordinator::sync(Request request)
{
    QPointer<SyncCoordinator> alive(this);
    while (m_running) {
        QFuture<Outcome> running = m_running->future();
        // Join the running sync rather than start a second upload of the same notes, unless it would
        // leave out languages or retries this request asked for, or has already read the notes (an edit
        // made since would not be in it): then run after it.
        if (!m_notesRead && covers(m_runningRequest, request))
            co_return co_await running;
        co_await running;
        if (!alive) {
            Outcome gone;
            gone.error = QStringLiteral("sync stopped");
            co_return gone;
        }
    }
    if (m_signingOut > 0) {
        Outcome refused;
        refused.refusal = FirestoreSyncService::Refusal::SignedOut;
        co_return refused;
    }
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    m_running = promise;
    m_runningRequest = request;
    m_notesRead = false;
    m_with.setState(SyncState::syncing);
    const Pin pin = pinNow();

    Outcome outcome;
    const int attempts = 1 + int(request.retryDelaysMs.size());
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        try {
            outcome = co_await runOnce(request, attempt, pin);
        } catch (const std::exception &e) {
            outcome = Outcome{};
            outcome.error = QString::fromUtf8(e.what());
        }
        if (!alive)
            co_return outcome;
        if (outcome.ok || outcome.error.isEmpty() || attempt == attempts)
            break;
        const int waitMs = request.retryDelaysMs.at(attempt - 1);
        logLine(QStringLiteral("[Sync] Attempt %1 failed, retrying in %2s: %3")
                    .arg(attempt)
                    .arg(QString::number(waitMs / 1000.0))
                    .arg(outcome.error));
        if (m_with.sleep)
            co_await m_with.sleep(waitMs);
        else
            co_await QCoro::sleepFor(std::chrono::milliseconds(waitMs));
        if (!alive)
            co_return outcome;
        // A retry never runs for an account other than the one the sync started with.
        if (!holds(pin)) {
            logLine(QStringLiteral("[Sync] Signed out during the sync: no further attempt"));
            break;
        }
    }
    if (outcome.ok) {
        try {
            QStringList notUploaded;
            for (const auto &n : outcome.notUploaded)
                notUploaded.append(n.id);
            notUploaded += outcome.notWritten;
            notUploaded += outcome.trashedNotInCloud;
            auto marking = m_with.markSynced(outcome.startedAt, notUploaded);
            co_await std::move(marking);
        } catch (const std::exception &e) {
            outcome.ok = false;
            outcome.error = QString::fromUtf8(e.what());
        }
    }
    if (alive) {
        m_with.setState(outcome.ok ? SyncState::success : SyncState::error);
        if (m_with.finished)
            m_with.finished(outcome);
        m_running.reset();
    }
    promise->addResult(outcome);
    promise->finish();
    co_return outcome;
}

QCoro::Task<void> SyncCoordinator::beginSignOut()
{
    ++m_signingOut;
    if (m_running) {
        logLine(QStringLiteral("[Sync] Sign-out waits for the running sync"));
        QFuture<Outcome> running = m_running->future();
        co_await running;
    }
}

void SyncCoordinator::endSignOut()
{
    if (m_signingOut > 0)
        --m_signingOut;
}

QCoro::Task<SyncCoordinator::Outcome> SyncCoordinator::runOnce(const Request &request, int attempt, Pin pin)
{
    Outcome outcome;
    const std::optional<QString> uid = pin.uid;
    if (!uid) {
        outcome.refusal = FirestoreSyncService::Refusal::SignedOut;
        co_return outcome;
    }
    QPointer<SyncCoordinator> alive(this);
    // Never list local notes that may still be the previous account's.
    const bool ready = co_await m_with.readyFor(*uid);
    if (!alive)
        throw SyncInterruptedException("sync stopped");
    if (!ready) {
        if (m_with.uid() == uid) // same account, but the device could not tell whose data it holds
            throw SyncInterruptedException(AppTr::t(QStringLiteral("syncAccountUnconfirmed")).toStdString());
        throw SyncInterruptedException(kAccountChanged);
    }

    MeetingNoteRepository &repo = m_with.repository();
    co_await repo.loadFromDisk();
    if (!alive)
        throw SyncInterruptedException("sync stopped");
    // Stamped before the notes are read: an edit from here on is not in this sync.
    outcome.startedAt = DateTime::nowUtc();
    // Another account's notes, and those two accounts changed, are left out: they are not this account's.
    const auto own = [&uid](QList<MeetingNote> notes) {
        notes.removeIf([&uid](const MeetingNote &n) { return !n.ownedBy(*uid, true); });
        return notes;
    };
    const QList<MeetingNote> local = own(repo.listAll());
    const QList<MeetingNote> trashed = own(repo.listDeleted());
    m_notesRead = true;
    logLine(QStringLiteral("[Sync] Local notes to sync: %1 (attempt %2)").arg(local.size()).arg(attempt));
    FirestoreSyncService &service = m_with.service();

    outcome.fetchOnly = m_with.outdated && m_with.outdated();
    if (outcome.fetchOnly)
        logLine(QStringLiteral("[Sync] this copy is older than the account's newest version: fetch only"));
    // Every write goes under the account the sync began for, and none once another sign-in (or a sign-out)
    // has taken its place: the store runs this check right before each request goes out.
    FirestoreSyncService::Account account{uid, [alive, pin] {
                                              if (!alive)
                                                  throw SyncInterruptedException("sync stopped");
                                              if (!alive->holds(pin))
                                                  throw SyncInterruptedException(kAccountChanged);
                                          }};
    auto syncing = service.syncNotes(local, request.allowedLangs, !outcome.fetchOnly, trashed, std::move(account));
    const FirestoreSyncService::SyncResult result = co_await std::move(syncing);
    if (!alive)
        throw SyncInterruptedException("sync stopped");
    // The same sign-in must still be current, and no sign-out begun, before anything is written back.
    if (!holds(pin))
        throw SyncInterruptedException(kAccountChanged);
    outcome.uploaded = result.upload.written;
    outcome.failedUploads = result.upload.failed;
    outcome.notUploaded = result.upload.tooLarge;
    outcome.notWritten = result.upload.notWritten;
    outcome.trashedNotInCloud = result.trashedNotInCloud;
    if (!outcome.fetchOnly)
        outcome.refusal = result.upload.refusal;
    outcome.fetched = result.fetched;
    outcome.skippedWriteBacks = writeBack(local, trashed, result.merged, *uid);
    m_with.reloadNotes();
    // The fetch ran and its notes are written back, but a refused upload (the cap, no "__source__") or a
    // refused write leaves notes out of the cloud: that sync is not done, so it is not stamped and the
    // automatic one comes due again. (A fetch-only sync of an outdated copy is done; it names what it left.)
    outcome.ok = outcome.refusal == FirestoreSyncService::Refusal::None && outcome.failedUploads == 0;
    co_return outcome;
}

int SyncCoordinator::writeBack(const QList<MeetingNote> &local, const QList<MeetingNote> &trashed,
                               const QList<MeetingNote> &merged, const QString &uid)
{
    MeetingNoteRepository &repo = m_with.repository();
    QHash<QString, MeetingNote> seen;
    for (const MeetingNote &n : local) {
        if (n.id())
            seen.insert(*n.id(), n);
    }
    QHash<QString, MeetingNote> seenTrashed;
    for (const MeetingNote &n : trashed) {
        if (n.id())
            seenTrashed.insert(*n.id(), n);
    }
    int skipped = 0;
    for (const MeetingNote &m : merged) {
        if (!m.id())
            continue;
        const auto it = seen.constFind(*m.id());
        const std::optional<MeetingNote> stored = repo.getById(*m.id());
        if (it != seen.cend()) {
            if (it->isSameValue(m) || *it == m)
                continue; // the local copy won: nothing to write
            if (!stored || *stored != *it) {
                ++skipped; // changed while the sync ran; the next sync takes it up
                continue;
            }
        } else if (stored && !stored->deletedAt()) {
            // The merge saw no live note here, but one exists now.
            ++skipped;
            continue;
        } else if (stored) {
            // A trashed note comes back as the sync decided it (the newer copy, with its recording on
            // this device), unless it changed meanwhile.
            const auto was = seenTrashed.constFind(*m.id());
            if (was == seenTrashed.cend() || *stored != *was) {
                ++skipped;
                continue;
            }
            repo.upsert(m.copyWith({.ownerUid = uid}));
            continue;
        }
        // From this account's cloud: the account's own.
        repo.upsert(m.copyWith({.ownerUid = uid}));
    }
    if (skipped > 0)
        logLine(QStringLiteral("[Sync] %1 note(s) changed during the sync were left as they are").arg(skipped));
    return skipped;
}

} // namespace norvel
