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
    return
        [&container]() { return container.read(localDataResetServiceProvider).wipe(localDataResetTargets(container)); };
}

CrossAccountWipeGuard::Hooks CrossAccountWipeGuard::defaultHooks(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    Hooks hooks;
    hooks.signOut = [c]() { return c->read(authServiceProvider).signOut(); };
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
    const std::optional<QString> recorded = LastAccountFile::read();
    // A failed read is not an absent key: taken for a fresh device it would hand the previous
    // account's notes to this one.
    SecureRead stored = co_await secureStorage().tryRead(PrefKeys::lastSignedInUid);
    for (int i = 0; stored.failed && i < retryDelaysMs.size(); ++i) {
        co_await retryWait(i);
        stored = co_await secureStorage().tryRead(PrefKeys::lastSignedInUid);
    }
    if (stored.failed && !recorded) {
        logLine(QStringLiteral("[CrossAccountGuard] cannot read the last account; no sync for ") + user->uid
                + QStringLiteral(" until it can be read"));
        co_return Result::Unconfirmed;
    }
    const std::optional<QString> last = recorded ? recorded : stored.value;
    if (last && !last->isEmpty() && *last != user->uid) {
        const std::optional<bool> erase = co_await mayErase(self);
        if (!self || !erase)
            co_return Result::Kept; // a newer auth event decides
        if (!*erase) {
            logLine(QStringLiteral("[CrossAccountGuard] keeping the notes of ") + *last + QStringLiteral("; signing ")
                    + user->uid + QStringLiteral(" out"));
            try {
                auto signOut = self->m_hooks.signOut;
                if (signOut)
                    co_await signOut();
            } catch (const std::exception &e) {
                logLine(QStringLiteral("[CrossAccountGuard] sign-out failed: ") + QString::fromUtf8(e.what()));
            }
            co_return Result::Kept;
        }
        logLine(QStringLiteral("[CrossAccountGuard] uid changed ") + *last + QStringLiteral(" → ") + user->uid
                + QStringLiteral("; wiping"));
        Wipe wipe = self->m_wipe;
        const bool wiped = co_await wipe();
        if (!wiped) {
            // The notes and the last uid stay the previous account's: this one neither adopts nor uploads them.
            logLine(QStringLiteral("[CrossAccountGuard] the previous account's notes could not be erased; no sync for ")
                    + user->uid);
            co_return Result::WipeFailed;
        }
    }
    if (stored.failed || stored.value != user->uid) {
        if (!co_await recordUid(user->uid)) {
            // Unrecorded, the next start would take this account's notes for the previous one's.
            try {
                LastAccountFile::write(user->uid);
            } catch (const FileWriteException &e) {
                logLine(QStringLiteral("[CrossAccountGuard] cannot keep the account beside the notes: ")
                        + QString::fromUtf8(e.what()));
            }
            logLine(QStringLiteral("[CrossAccountGuard] cannot record the last account; no sync for ") + user->uid
                    + QStringLiteral(" until it can be recorded"));
            co_return Result::Unconfirmed;
        }
    }
    if (recorded) {
        try {
            LastAccountFile::remove();
        } catch (const FileWriteException &e) {
            logLine(QStringLiteral("[CrossAccountGuard] ") + QString::fromUtf8(e.what()));
        }
    }
    // Only now: before the wipe, the pending logs may be the previous account's.
    unawaited(telemetry.uploadPending());
    co_return Result::Settled;
}

QCoro::Task<std::optional<bool>> CrossAccountWipeGuard::mayErase(QPointer<CrossAccountWipeGuard> self)
{
    auto liveNotes = self->m_hooks.liveNotes;
    if (!liveNotes)
        co_return true;
    const int live = co_await liveNotes();
    if (live == 0)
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
    const int atRisk = self->m_question.notesAtRisk();
    if (atRisk == 0)
        co_return true;
    logLine(QStringLiteral("[CrossAccountGuard] %1 note(s) not in the cloud: asking first").arg(atRisk));
    AccountChangeUi *ui = self->m_question.ui;
    const bool erase = co_await ui->confirmAccountChange(atRisk);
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
