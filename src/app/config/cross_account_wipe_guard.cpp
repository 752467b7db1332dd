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
    return [&container](WipeOrder order) -> QCoro::Task<bool> {
        LocalDataResetService::Targets targets = localDataResetTargets(container);
        targets.keepPreferences = order.retry || !order.settings;
        targets.settingsEvenIfNotesStay = true;
        if (!order.keptAside) {
            // The reminders' copies go with the settings; the note file's are another account's.
            ProviderContainer *c = &container;
            targets.keptAsideCopies = [c, settings = !targets.keepPreferences] {
                return settings ? c->read(notificationServiceProvider).reminders().keptAsideCopies() : QStringList();
            };
        }
        targets.onlyNotes = std::move(order.only);
        co_return co_await container.read(localDataResetServiceProvider).wipe(std::move(targets));
    };
}

CrossAccountWipeGuard::Hooks CrossAccountWipeGuard::defaultHooks(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    Hooks hooks;
    hooks.signOut = [c]() { return c->read(authServiceProvider).signOut(); };
    hooks.notes = [c]() -> QCoro::Task<QList<MeetingNote>> {
        MeetingNotesNotifier *notes = &c->read(meetingNotesProvider);
        co_await notes->ready();
        // The count of notes at risk reads when the last sync was and what it left out.
        LastSyncNotifier *last = &c->read(lastSyncProvider);
        co_await waitLoaded(last, [last] { return last->isLoaded(); });
        NotesNotUploadedNotifier *left = &c->read(notesNotUploadedProvider);
        co_await waitLoaded(left, [left] { return left->isLoaded(); });
        MeetingNoteRepository &repo = c->read(meetingNoteRepositoryProvider);
        co_return repo.listAll() + repo.listDeleted();
    };
    hooks.keptAside = [c] { return c->read(meetingNoteRepositoryProvider).keptAsideCopies(); };
    hooks.setOwner = [c](const QSet<QString> &ids, const QString &uid) {
        c->read(meetingNoteRepositoryProvider).setOwner(ids, uid);
    };
    hooks.signedIn = [c](const std::optional<QString> &uid) { c->read(meetingNoteRepositoryProvider).setAccount(uid); };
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
    if (m_hooks.signedIn)
        m_hooks.signedIn(m_latestUid);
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
    // no longer tells whose notes these are.
    const bool trusted
        = !file.lost && (!file.uid || !keychainUid || keychainUid == file.uid || file.over == keychainUid);
    const std::optional<QString> last = file.uid ? file.uid : keychainUid;
    // Another account's settings may be on the device.
    const bool changed = !trusted || (last && *last != user->uid);
    const QString uidHere = user->uid;
    // Whose the notes without an owner are, and the copies kept aside: the record's account; when it
    // cannot be trusted, nobody's, and a user a record names can say whether they are theirs.
    enum class Ownerless { Mine, Other, Doubt };
    const Ownerless ownerless = !changed                                  ? Ownerless::Mine
        : !trusted && (file.uid == user->uid || keychainUid == user->uid) ? Ownerless::Doubt
                                                                          : Ownerless::Other;
    const QString from = trusted ? last.value_or(QString()) : QString();
    if (!trusted)
        logLine(QStringLiteral("[CrossAccountGuard] the record of the last account cannot be trusted"));

    std::optional<PendingWipe> pending = self->m_pendingWipe;
    if (!pending)
        pending = co_await readPendingWipe();
    if (!self)
        co_return Result::Settled;
    const bool retrying = changed && pending && pending->from == from && pending->to == uidHere;
    if (pending && !retrying) {
        // Another change than the one it was decided for: kept, it would later erase notes unasked.
        self->m_pendingWipe.reset();
        co_await removePendingWipe();
        pending.reset();
        if (!self)
            co_return Result::Settled;
    }

    std::optional<QList<MeetingNote>> notes;
    if (auto notesHook = self->m_hooks.notes) {
        notes = co_await notesHook();
        if (!self)
            co_return Result::Settled;
    }
    const QStringList copies = self->m_hooks.keptAside ? self->m_hooks.keptAside() : QStringList();

    QSet<QString> erase; // ids of the notes that go
    bool eraseCopies = false;
    bool adopted = false;
    QSet<QString> ownerlessKept; // become this account's
    if (!notes) {
        // Nothing tells the notes apart: the record decides for all of them, and an untrusted one asks nobody.
        if (!trusted) {
            co_await signOut(self);
            co_return Result::Kept;
        }
    } else {
        const bool ownerlessMine = ownerless == Ownerless::Mine;
        QList<MeetingNote> doubt;
        QList<MeetingNote> others;
        for (const MeetingNote &n : std::as_const(*notes)) {
            if (!n.id() || n.ownedBy(uidHere, ownerlessMine)) {
                if (n.id() && !n.ownerUid())
                    ownerlessKept.insert(*n.id());
                continue;
            }
            const bool inDoubt = n.ownerUid() ? n.ownerUid()->isEmpty() : ownerless == Ownerless::Doubt;
            (inDoubt ? doubt : others).append(n);
        }
        const bool copiesInDoubt = ownerless == Ownerless::Doubt && !copies.isEmpty();
        const bool copiesOfOthers = ownerless == Ownerless::Other && !copies.isEmpty();
        const auto tell = [](const QList<MeetingNote> &list, AccountChangeUi::AtRisk &atRisk) {
            for (const MeetingNote &n : list) {
                if (n.deletedAt())
                    ++atRisk.trashed;
                else
                    ++atRisk.notes;
            }
            for (const MeetingNote &n : list)
                if (!n.deletedAt())
                    atRisk.titles.append(n.title().value_or(QString()));
            for (const MeetingNote &n : list)
                if (n.deletedAt())
                    atRisk.titles.append(n.title().value_or(QString()));
        };

        if (!doubt.isEmpty() || copiesInDoubt) {
            if (!co_await waitForQuestion(self))
                co_return Result::Kept; // a newer auth event decides
            AccountChangeUi::AtRisk atRisk;
            atRisk.keptAside = copiesInDoubt;
            tell(doubt, atRisk);
            logLine(QStringLiteral("[CrossAccountGuard] %1 note(s) whose account is in doubt: asking first")
                        .arg(doubt.size()));
            AccountChangeUi *ui = self->m_question.ui;
            const AccountChangeUi::Claim claim = co_await ui->claimNotes(atRisk);
            if (!self || !self->m_queue.isEmpty())
                co_return Result::Kept;
            if (claim == AccountChangeUi::Claim::notMine) {
                logLine(QStringLiteral("[CrossAccountGuard] not the notes of ") + uidHere
                        + QStringLiteral(": keeping them and signing out"));
                co_await signOut(self);
                co_return Result::Kept;
            }
            for (const MeetingNote &n : std::as_const(doubt)) {
                if (claim == AccountChangeUi::Claim::erase)
                    erase.insert(*n.id());
                else
                    ownerlessKept.insert(*n.id());
            }
            eraseCopies = copiesInDoubt && claim == AccountChangeUi::Claim::erase;
            adopted = claim == AccountChangeUi::Claim::mine;
            if (adopted)
                logLine(QStringLiteral("[CrossAccountGuard] the notes are kept as those of ") + uidHere);
        }

        // The notes of other accounts that no earlier answer let go, and the cloud may not hold.
        QList<MeetingNote> undecided;
        for (const MeetingNote &n : std::as_const(others)) {
            erase.insert(*n.id());
            if (!retrying || !pending->ids.contains(*n.id()))
                undecided.append(n);
        }
        const bool copiesUndecided = copiesOfOthers && !(retrying && pending->keptAside);
        eraseCopies = eraseCopies || copiesOfOthers;
        if (!undecided.isEmpty() || copiesUndecided) {
            if (!co_await waitForQuestion(self))
                co_return Result::Kept;
            // Only the last sync of the account whose settings are here tells what its cloud holds.
            const std::optional<QString> synced = trusted ? last : std::nullopt;
            const Question &question = self->m_question;
            QList<MeetingNote> counted;
            for (const MeetingNote &n : std::as_const(undecided)) {
                const bool syncedHere = synced && n.ownedBy(*synced, true);
                const auto &inCloud = n.deletedAt() ? question.trashedAtRisk : question.notesAtRisk;
                if (!syncedHere || (inCloud && inCloud({n}) > 0))
                    counted.append(n);
            }
            AccountChangeUi::AtRisk atRisk;
            atRisk.keptAside = copiesUndecided;
            tell(counted, atRisk);
            if (atRisk.notes > 0 || atRisk.trashed > 0 || atRisk.keptAside) {
                logLine(
                    QStringLiteral("[CrossAccountGuard] %1 note(s) and %2 in the trash not in the cloud: asking first")
                        .arg(atRisk.notes)
                        .arg(atRisk.trashed));
                AccountChangeUi *ui = question.ui;
                const bool answer = co_await ui->confirmAccountChange(atRisk);
                if (!self || !self->m_queue.isEmpty())
                    co_return Result::Kept;
                if (!answer) {
                    logLine(QStringLiteral("[CrossAccountGuard] keeping the notes of ") + from
                            + QStringLiteral("; signing ") + uidHere + QStringLiteral(" out"));
                    co_await signOut(self);
                    co_return Result::Kept;
                }
            }
        }
    }

    // The notes a user called theirs keep the settings that came with them.
    const bool settings = changed && !(adopted && ownerless == Ownerless::Doubt);
    if (settings || !erase.isEmpty() || eraseCopies || (!notes && changed)) {
        logLine(QStringLiteral("[CrossAccountGuard] uid changed ") + from + QStringLiteral(" → ") + uidHere
                + QStringLiteral("; wiping"));
        WipeOrder order;
        if (notes)
            order.only = erase;
        order.settings = settings;
        order.keptAside = !notes || eraseCopies;
        order.retry = retrying;
        Wipe wipe = self->m_wipe;
        const bool wiped = co_await wipe(order);
        if (!self)
            co_return Result::Settled;
        if (!wiped) {
            // The notes and the last uid stay the previous account's: this one neither adopts nor uploads them.
            logLine(QStringLiteral("[CrossAccountGuard] the notes of other accounts could not be erased; no sync for ")
                    + uidHere);
            if (notes) {
                // Named now, so an edit from here on marks them as changed by two accounts.
                QSet<QString> unnamed;
                for (const MeetingNote &n : std::as_const(*notes))
                    if (n.id() && !n.ownerUid() && erase.contains(*n.id()))
                        unnamed.insert(*n.id());
                if (!unnamed.isEmpty() && self->m_hooks.setOwner)
                    self->m_hooks.setOwner(unnamed, from);
                self->m_pendingWipe = PendingWipe{from, uidHere, erase, eraseCopies};
                co_await keepPendingWipe(*self->m_pendingWipe);
            }
            co_return Result::WipeFailed;
        }
        // The wipe took the keychain's value with the preferences, unless the keychain refused.
        stored = co_await secureStorage().tryRead(PrefKeys::lastSignedInUid);
        if (!self)
            co_return Result::Settled;
        self->m_pendingWipe.reset();
        // Should the wipe have left the record, it would later spare notes of another account.
        if (pending)
            co_await removePendingWipe();
        if (!self)
            co_return Result::Settled;
    }
    // What stays is this account's.
    if (!ownerlessKept.isEmpty() && self->m_hooks.setOwner)
        self->m_hooks.setOwner(ownerlessKept, uidHere);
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

QCoro::Task<bool> CrossAccountWipeGuard::waitForQuestion(QPointer<CrossAccountWipeGuard> self)
{
    bool told = false;
    while (self && self->m_queue.isEmpty() && !(self->m_question.ui && self->m_question.notesAtRisk)) {
        if (!told)
            logLine(QStringLiteral("[CrossAccountGuard] waiting for the screen that asks before erasing notes"));
        told = true;
        co_await qCoro(self.data(), &CrossAccountWipeGuard::poked);
    }
    co_return self && self->m_queue.isEmpty();
}

QCoro::Task<void> CrossAccountWipeGuard::signOut(QPointer<CrossAccountWipeGuard> self)
{
    try {
        auto signOutHook = self ? self->m_hooks.signOut : nullptr;
        if (signOutHook)
            co_await signOutHook();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[CrossAccountGuard] sign-out failed: ") + QString::fromUtf8(e.what()));
    }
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
    PendingWipe pending{o.value(QStringLiteral("from")).toString(),
                        o.value(QStringLiteral("to")).toString(),
                        {},
                        o.value(QStringLiteral("kept_aside")).toBool()};
    for (const QJsonValue &id : o.value(QStringLiteral("ids")).toArray())
        pending.ids.insert(id.toString());
    co_return pending;
}

QCoro::Task<void> CrossAccountWipeGuard::keepPendingWipe(PendingWipe pending)
{
    QJsonArray ids;
    for (const QString &id : std::as_const(pending.ids))
        ids.append(id);
    const QJsonObject o{{QStringLiteral("from"), pending.from},
                        {QStringLiteral("to"), pending.to},
                        {QStringLiteral("ids"), ids},
                        {QStringLiteral("kept_aside"), pending.keptAside}};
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
