#include "config/cross_account_wipe_guard.h"

#include "config/app_service_providers.h"
#include "config/local_data_reset_targets.h"
#include "config/note_providers.h"
#include "config/sync_providers.h"
#include "core/utils/atomic_file.h"
#include "core/utils/last_account_file.h"
#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace norvel {

namespace {

QCoro::Task<void> waitLoaded(NotifierBase *notifier, std::function<bool()> isLoaded)
{
    QPointer<NotifierBase> n(notifier);
    while (n && !isLoaded())
        co_await qCoro(n.data(), &NotifierBase::loaded);
}

QCoro::Task<void> retryWait(int index)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(CrossAccountWipeGuard::retryDelaysMs.at(index)));
}

} // namespace

CrossAccountWipeGuard::CrossAccountWipeGuard(AuthStateNotifier &auth, TelemetryService &telemetry, Wipe wipe,
                                             Hooks hooks)
    : m_telemetry(telemetry), m_wipe(std::move(wipe)), m_hooks(std::move(hooks))
{
    QObject::connect(&auth, &NotifierBase::changed, this, [this, a = &auth] { enqueue(a->state()); });
    enqueue(auth.state());
}

CrossAccountWipeGuard::Wipe CrossAccountWipeGuard::defaultWipe(ProviderContainer &container)
{
    // The container outlives the guard it owns.
    return [&container](std::optional<QSet<QString>> only) -> QCoro::Task<bool> {
        LocalDataResetService::Targets targets = localDataResetTargets(container);
        // The retry of a wipe that failed: the signed-in account has used the device since, and what it set
        // stays.
        targets.keepPreferences = only && container.exists(crossAccountWipeGuardProvider)
            && container.read(crossAccountWipeGuardProvider).m_retryingWipe;
        targets.onlyNotes = std::move(only);
        co_return co_await container.read(localDataResetServiceProvider).wipe(std::move(targets));
    };
}

CrossAccountWipeGuard::Hooks CrossAccountWipeGuard::defaultHooks(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    Hooks hooks;
    hooks.signOut = [c]() { return c->read(authServiceProvider).signOut(); };
    hooks.noteIds = [c] {
        MeetingNoteRepository &repo = c->read(meetingNoteRepositoryProvider);
        QSet<QString> ids;
        for (const MeetingNote &n : repo.listAll() + repo.listDeleted()) {
            if (n.id())
                ids.insert(*n.id());
        }
        return ids;
    };
    hooks.liveNotes = [c]() -> QCoro::Task<int> {
        MeetingNotesNotifier *notes = &c->read(meetingNotesProvider);
        co_await notes->ready();
        // The count of notes at risk reads when the last sync was and what it left out.
        LastSyncNotifier *last = &c->read(lastSyncProvider);
        co_await waitLoaded(last, [last] { return last->isLoaded(); });
        NotesNotUploadedNotifier *left = &c->read(notesNotUploadedProvider);
        co_await waitLoaded(left, [left] { return left->isLoaded(); });
        co_return int(c->read(meetingNoteRepositoryProvider).listAll().size());
    };
    hooks.trashedNotes = [c] { return int(c->read(meetingNoteRepositoryProvider).listDeleted().size()); };
    return hooks;
}

void CrossAccountWipeGuard::setQuestion(Question question)
{
    m_question = std::move(question);
    Q_EMIT poked();
}

void CrossAccountWipeGuard::clearQuestion(const AccountChangeUi *ui)
{
    if (m_question.ui == ui)
        m_question = {};
}

void CrossAccountWipeGuard::enqueue(std::optional<CloudUser> user)
{
    m_latestUid = user ? std::optional<QString>(user->uid) : std::nullopt;
    m_latestUser = user;
    m_settled = false;
    m_settledUid.reset();
    m_queue.append(std::move(user));
    Q_EMIT poked();
    if (!m_running)
        unawaited(drain(QPointer<CrossAccountWipeGuard>(this)));
}

QCoro::Task<void> CrossAccountWipeGuard::drain(QPointer<CrossAccountWipeGuard> self)
{
    self->m_running = true;
    std::optional<QString> lastUid;
    Result result = Result::Settled;
    while (self && !self->m_queue.isEmpty()) {
        const std::optional<CloudUser> user = self->m_queue.takeFirst();
        lastUid = user ? std::optional<QString>(user->uid) : std::nullopt;
        result = co_await runOnce(self, user);
    }
    if (!self)
        co_return;
    self->m_running = false;
    self->m_settled = true;
    self->m_settledUid = result == Result::Settled ? lastUid : std::nullopt;
    const bool retry = result == Result::Unconfirmed || result == Result::WipeFailed;
    self->m_retryUid = retry ? lastUid : std::nullopt;
    self->m_wipeFailedUid = result == Result::WipeFailed ? lastUid : std::nullopt;
    Q_EMIT self->settled();
}

QCoro::Task<CrossAccountWipeGuard::Result> CrossAccountWipeGuard::runOnce(QPointer<CrossAccountWipeGuard> self,
                                                                          std::optional<CloudUser> user)
{
    // Built outside the co_await: GCC 12 mishandles ?: temporaries inside a co_await expression.
    std::optional<QString> uid;
    if (user)
        uid = user->uid;
    if (!self)
        co_return Result::Settled;
    // The container owns the telemetry service and outlives every run of the guard.
    TelemetryService &telemetry = self->m_telemetry;
    co_await telemetry.bindUid(uid);
    if (!user)
        co_return Result::Settled;
    // Kept beside the notes when the keychain refused the uid, so newer than the keychain's value.
    const LastAccountFile::Record file = LastAccountFile::read();
    // A failed read is not an absent key: taken for a fresh device it would hand the previous
    // account's notes to this one.
    SecureRead stored = co_await secureStorage().tryRead(PrefKeys::lastSignedInUid);
    for (int i = 0; stored.failed && i < retryDelaysMs.size(); ++i) {
        co_await retryWait(i);
        stored = co_await secureStorage().tryRead(PrefKeys::lastSignedInUid);
    }
    if (stored.failed && !file.uid && !file.lost) {
        logLine(QStringLiteral("[CrossAccountGuard] cannot read the last account; no sync for ") + user->uid
                + QStringLiteral(" until it can be read"));
        co_return Result::Unconfirmed;
    }
    const std::optional<QString> keychainUid
        = !stored.failed && stored.value && !stored.value->isEmpty() ? stored.value : std::nullopt;
    // The file outranks the keychain only over the value it was written over: a file that could not be
    // removed once the keychain took a newer account is stale, and one that went missing or cannot be read
    // no longer tells whose notes these are. Then nobody's notes are erased or adopted unasked.
    const bool trusted
        = !file.lost && (!file.uid || !keychainUid || keychainUid == file.uid || file.over == keychainUid);
    const std::optional<QString> last = file.uid ? file.uid : keychainUid;
    // One of the records names this account: its user can tell whether the notes are theirs.
    const bool namedHere = !trusted && (file.uid == user->uid || keychainUid == user->uid);
    if (!trusted || (last && *last != user->uid)) {
        const QString from = trusted ? *last : QString();
        std::optional<PendingWipe> pending = self->m_pendingWipe;
        if (!pending)
            pending = co_await readPendingWipe();
        if (!self)
            co_return Result::Settled;
        std::optional<QSet<QString>> only;
        bool adopted = false;
        bool retrying = false;
        if (pending && pending->from == from && pending->to == user->uid) {
            // Decided before and failed: the notes made since are this account's and stay.
            logLine(QStringLiteral("[CrossAccountGuard] erasing the previous account's notes again for ") + user->uid);
            only = pending->ids;
            retrying = true;
        } else {
            if (!trusted)
                logLine(QStringLiteral("[CrossAccountGuard] the record of the last account cannot be trusted"));
            const std::optional<bool> erase = co_await mayErase(self, !trusted, namedHere);
            if (!self || !erase)
                co_return Result::Kept; // a newer auth event decides
            adopted = !*erase && namedHere;
            if (adopted) {
                // Recorded below, so the records name this account and nobody is asked again.
                logLine(QStringLiteral("[CrossAccountGuard] the notes are kept as those of ") + user->uid);
            } else if (!*erase) {
                logLine(QStringLiteral("[CrossAccountGuard] keeping the notes of ") + from
                        + QStringLiteral("; signing ") + user->uid + QStringLiteral(" out"));
                try {
                    auto signOut = self->m_hooks.signOut;
                    if (signOut)
                        co_await signOut();
                } catch (const std::exception &e) {
                    logLine(QStringLiteral("[CrossAccountGuard] sign-out failed: ") + QString::fromUtf8(e.what()));
                }
                co_return Result::Kept;
            }
            if (self->m_hooks.noteIds)
                only = self->m_hooks.noteIds();
        }
        bool wiped = true;
        if (!adopted) {
            logLine(QStringLiteral("[CrossAccountGuard] uid changed ") + from + QStringLiteral(" → ") + user->uid
                    + QStringLiteral("; wiping"));
            Wipe wipe = self->m_wipe;
            self->m_retryingWipe = retrying;
            wiped = co_await wipe(only);
            if (self)
                self->m_retryingWipe = false;
            // The wipe took the keychain's value with the preferences, unless the keychain refused.
            if (wiped)
                stored = co_await secureStorage().tryRead(PrefKeys::lastSignedInUid);
        }
        if (!self)
            co_return Result::Settled;
        if (!wiped) {
            // The notes and the last uid stay the previous account's: this one neither adopts nor uploads them.
            logLine(QStringLiteral("[CrossAccountGuard] the previous account's notes could not be erased; no sync for ")
                    + user->uid);
            if (only) {
                self->m_pendingWipe = PendingWipe{from, user->uid, *only};
                co_await keepPendingWipe(*self->m_pendingWipe);
            }
            co_return Result::WipeFailed;
        }
        self->m_pendingWipe.reset();
        // The wipe took its key with the account's preferences; should that step have failed, a left-over
        // record would later spare notes of another account from a wipe decided for these.
        if (pending)
            co_await removePendingWipe();
        if (!self)
            co_return Result::Settled;
    } else if (last) {
        // The previous account is back: a wipe its notes were to go through for another account is no longer
        // due. Kept, it would later erase only those notes, unasked, and hand the newer ones to that account.
        bool kept = self->m_pendingWipe.has_value();
        self->m_pendingWipe.reset();
        if (!kept)
            kept = (co_await readPendingWipe()).has_value();
        if (kept)
            co_await removePendingWipe();
        if (!self)
            co_return Result::Settled;
    }
    if (stored.failed || stored.value != user->uid) {
        if (!co_await recordUid(user->uid)) {
            // Unrecorded, the next start would take this account's notes for the previous one's.
            try {
                LastAccountFile::write(user->uid,
                                       stored.failed ? std::nullopt : std::optional(stored.value.value_or(QString())));
            } catch (const FileWriteException &e) {
                logLine(QStringLiteral("[CrossAccountGuard] cannot keep the account beside the notes: ")
                        + QString::fromUtf8(e.what()));
            }
            logLine(QStringLiteral("[CrossAccountGuard] cannot record the last account; no sync for ") + user->uid
                    + QStringLiteral(" until it can be recorded"));
            co_return Result::Unconfirmed;
        }
    }
    if (file.uid || file.lost) {
        try {
            LastAccountFile::remove();
        } catch (const FileWriteException &e) {
            logLine(QStringLiteral("[CrossAccountGuard] ") + QString::fromUtf8(e.what()));
            // Left as it is, the file would outrank the keychain at the next start and call this account's
            // notes another's: it names this account over the keychain's value instead.
            try {
                LastAccountFile::write(user->uid, user->uid);
            } catch (const FileWriteException &e) {
                logLine(QStringLiteral("[CrossAccountGuard] the record beside the notes stays stale: ")
                        + QString::fromUtf8(e.what()));
            }
        }
    }
    // Only now: before the wipe, the pending logs may be the previous account's.
    unawaited(telemetry.uploadPending());
    co_return Result::Settled;
}

QCoro::Task<std::optional<bool>> CrossAccountWipeGuard::mayErase(QPointer<CrossAccountWipeGuard> self,
                                                                 bool untrustedRecord, bool namedHere)
{
    auto liveNotes = self->m_hooks.liveNotes;
    if (!liveNotes)
        co_return !untrustedRecord;
    const int live = co_await liveNotes();
    if (!self)
        co_return std::nullopt;
    const int trashed = self->m_hooks.trashedNotes ? self->m_hooks.trashedNotes() : 0;
    if (live == 0 && trashed == 0)
        co_return true;
    bool told = false;
    while (self && self->m_queue.isEmpty() && !(self->m_question.ui && self->m_question.notesAtRisk)) {
        if (!told)
            logLine(QStringLiteral("[CrossAccountGuard] waiting for the screen that asks before erasing notes"));
        told = true;
        co_await qCoro(self.data(), &CrossAccountWipeGuard::poked);
    }
    if (!self || !self->m_queue.isEmpty())
        co_return std::nullopt;
    // Notes of an account the record cannot name are all at risk: none is known to be in its cloud.
    const Question &question = self->m_question;
    const int atRisk = untrustedRecord ? live : question.notesAtRisk();
    const int trashedAtRisk = untrustedRecord ? trashed : question.trashedAtRisk ? question.trashedAtRisk() : 0;
    if (atRisk == 0 && trashedAtRisk == 0)
        co_return true;
    logLine(QStringLiteral("[CrossAccountGuard] %1 note(s) and %2 in the trash not in the cloud: asking first")
                .arg(atRisk)
                .arg(trashedAtRisk));
    AccountChangeUi *ui = question.ui;
    bool erase = false;
    if (namedHere)
        erase = co_await ui->confirmEraseUnclaimedNotes(atRisk + trashedAtRisk);
    else
        erase = co_await ui->confirmAccountChange(atRisk, trashedAtRisk);
    if (!self || !self->m_queue.isEmpty())
        co_return std::nullopt;
    co_return erase;
}

QCoro::Task<bool> CrossAccountWipeGuard::recordUid(QString uid)
{
    for (int i = 0;; ++i) {
        if (co_await secureStorage().tryWrite(PrefKeys::lastSignedInUid, uid)) {
            // A keychain that answers without storing counts as a refusal.
            const SecureRead back = co_await secureStorage().tryRead(PrefKeys::lastSignedInUid);
            if (!back.failed && back.value == uid)
                co_return true;
        }
        if (i >= retryDelaysMs.size())
            co_return false;
        co_await retryWait(i);
    }
}

QCoro::Task<std::optional<CrossAccountWipeGuard::PendingWipe>> CrossAccountWipeGuard::readPendingWipe()
{
    const SecureRead stored = co_await secureStorage().tryRead(PrefKeys::pendingAccountWipe);
    if (stored.failed || !stored.value)
        co_return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(stored.value->toUtf8()).object();
    if (!o.value(QStringLiteral("to")).isString() || !o.value(QStringLiteral("ids")).isArray())
        co_return std::nullopt;
    PendingWipe pending{o.value(QStringLiteral("from")).toString(), o.value(QStringLiteral("to")).toString(), {}};
    for (const QJsonValue &id : o.value(QStringLiteral("ids")).toArray())
        pending.ids.insert(id.toString());
    co_return pending;
}

QCoro::Task<void> CrossAccountWipeGuard::keepPendingWipe(PendingWipe pending)
{
    QJsonArray ids;
    for (const QString &id : std::as_const(pending.ids))
        ids.append(id);
    const QJsonObject o{
        {QStringLiteral("from"), pending.from}, {QStringLiteral("to"), pending.to}, {QStringLiteral("ids"), ids}};
    // Without it a later start asks again, counting this account's new notes with the previous one's.
    if (!co_await secureStorage().tryWrite(PrefKeys::pendingAccountWipe,
                                           QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))))
        logLine(QStringLiteral("[CrossAccountGuard] cannot keep the failed wipe in the keychain"));
}

QCoro::Task<void> CrossAccountWipeGuard::removePendingWipe()
{
    const bool removed = co_await secureStorage().tryWrite(PrefKeys::pendingAccountWipe, std::nullopt);
    if (!removed)
        logLine(QStringLiteral("[CrossAccountGuard] cannot remove the record of the failed wipe"));
}

QCoro::Task<bool> CrossAccountWipeGuard::waitSettledFor(QString uid)
{
    QPointer<CrossAccountWipeGuard> self(this);
    for (;;) {
        if (!self || self->m_latestUid != uid)
            co_return false;
        if (self->m_settled)
            co_return self->m_settledUid == uid;
        co_await qCoro(self.data(), &CrossAccountWipeGuard::settled);
    }
}

QCoro::Task<bool> CrossAccountWipeGuard::readyFor(QString uid)
{
    QPointer<CrossAccountWipeGuard> self(this);
    if (m_settled && m_retryUid == uid && m_latestUser && m_latestUser->uid == uid) {
        logLine(QStringLiteral("[CrossAccountGuard] checking the last account again"));
        enqueue(m_latestUser);
    }
    const bool settled = co_await waitSettledFor(uid);
    if (!settled)
        co_return false;
    const std::optional<QString> stored = co_await secureStorage().read(PrefKeys::lastSignedInUid);
    if (!self || stored != uid)
        co_return false;
    // Still this account after the read.
    co_return self->m_settled && self->m_settledUid == uid;
}

} // namespace norvel
