/*
 * Keeps the month's usage counters in memory, loads and saves them through secure storage, and
 * mirrors them to a per-account cloud document. A single-holder gate runs loads, counts and resets
 * one at a time: acquire waits on a Gate signal until no one holds it, and release or a GateHold
 * frees it. A count first makes sure the record in memory belongs to the signed-in account,
 * running the account gate and a forced load when it does not. It then applies the change and
 * saves it locally and, for the loaded account, to the cloud.
 */
#include "services/usage_service.h"

#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/scope_guard.h"
#include "core/utils/secure_storage.h"
#include "services/cloud_auth.h"
#include "services/document_store.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace norvel {

// Exists only to give waiting coroutines a signal to await; it holds no state.
class UsageService::Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void released();
};

namespace {

QString documentPath(const QString &uid, const QString &monthKey)
{
    // For a uid u and a month key k this gives users/u/usage/k, one document per account and
    // month.
    return QStringLiteral("users/") + uid + QStringLiteral("/usage/") + monthKey;
}

} // namespace

UsageService::UsageService(CloudAuth &auth, DocumentStore &store)
    : m_auth(auth), m_store(store), m_gate(std::make_unique<Gate>())
{ }

UsageService::~UsageService() = default;

std::optional<QString> UsageService::signedInUid() const
{
    const std::optional<CloudUser> user = m_auth.currentUser();
    // An empty uid counts as signed out.
    if (!user || user->uid.isEmpty())
        return std::nullopt;
    return user->uid;
}

QCoro::Task<void> UsageService::acquire()
{
    // Every waiter wakes on a single released signal; the first to resume takes the gate, and the
    // rest see m_busy and wait again.
    while (m_busy)
        co_await qCoro(m_gate.get(), &Gate::released);
    m_busy = true;
}

void UsageService::release()
{
    m_busy = false;
    Q_EMIT m_gate->released();
}

QCoro::Task<void> UsageService::load(bool force)
{
    if (isLoaded && !force)
        co_return;
    const LifeToken::Watch alive = m_life.watch();
    // A new account's record is merged only after the old account's local data is gone.
    const std::optional<QString> uid = signedInUid();
    // This also runs when the record was loaded signed out and an account is now signed in; the
    // gate's result is not checked here.
    if (uid && m_loadedUid != uid && m_accountGate) {
        const AccountGate gate = m_accountGate;
        co_await gate(*uid);
        if (!alive)
            co_return;
    }
    co_await acquire();
    // From here the gate is released however loadLocked ends, including by an exception.
    const GateHold hold(*this, alive);
    co_await loadLocked(force);
}

QCoro::Task<void> UsageService::loadLocked(bool force)
{
    // Another load may have finished while this one waited.
    if (isLoaded && !force)
        co_return;
    const LifeToken::Watch alive = m_life.watch();
    const QString key = MonthlyUsage::currentMonthKey();
    const std::optional<QString> stored = co_await secureStorage().read(PrefKeys::monthlyUsage);
    if (!alive)
        co_return;
    if (!stored) {
        current = MonthlyUsage::fresh(key);
    } else if (const std::optional<MonthlyUsage> local = MonthlyUsage::fromJsonText(*stored)) {
        if (local->monthKey == key) {
            current = *local;
        } else {
            current = MonthlyUsage::fresh(key);
            const QString text = current.toJsonText();
            co_await secureStorage().write(PrefKeys::monthlyUsage, text);
            if (!alive)
                co_return;
        }
    } else {
        // Unreadable local text also starts fresh, but it stays in storage until a later write
        // replaces it.
        current = MonthlyUsage::fresh(key);
    }

    const std::optional<QString> uid = signedInUid();
    // Set before the cloud read, so a failed cloud read still leaves the record bound to this
    // account for later saves.
    m_loadedUid = uid;
    if (uid) {
        try {
            const QString path = documentPath(*uid, key);
            const std::optional<QVariantMap> doc = co_await m_store.getDocument(path);
            if (!alive)
                co_return;
            if (doc) {
                const std::optional<MonthlyUsage> cloud = MonthlyUsage::fromJson(*doc);
                if (!cloud)
                    throw UsageRecordFormatException("the cloud usage record is unreadable");
                current = current.fieldwiseMax(*cloud);
                // The key is set again after merging, so the stored record keeps the current
                // month's key.
                current.monthKey = key;
                const QString text = current.toJsonText();
                co_await secureStorage().write(PrefKeys::monthlyUsage, text);
            }
        } catch (const std::exception &e) {
            // Any cloud error, including an unreadable record, is only logged; the local counters
            // stay in use and the load still completes.
            logLine(QStringLiteral("[Usage] Firestore sync failed: ") + QString::fromUtf8(e.what()));
        }
        if (!alive)
            co_return;
    }

    // Reached only when the service outlived every await.
    isLoaded = true;
    logLine(QStringLiteral("[Usage] Loaded: ") + QString::number(current.recordingCount)
            + QStringLiteral(" recordings, ")
            + QString::number(current.ourGeminiAudioInputTokens + current.userGeminiAudioInputTokens)
            + QStringLiteral(" audio tokens, ")
            + QString::number(current.ourGeminiOutputTokens + current.userGeminiOutputTokens)
            + QStringLiteral(" output tokens"));
}

void UsageService::ensureCurrentMonth()
{
    const QString key = MonthlyUsage::currentMonthKey();
    // A month change since the load starts fresh counters in memory, and the next save writes them
    // under the new key.
    if (current.monthKey != key)
        current = MonthlyUsage::fresh(key);
}

QCoro::Task<void> UsageService::save()
{
    const LifeToken::Watch alive = m_life.watch();
    // The save works on this copy, so changes made to current during the awaits are not mixed into
    // this write.
    const MonthlyUsage snapshot = current;
    const QString text = snapshot.toJsonText();
    co_await secureStorage().write(PrefKeys::monthlyUsage, text);
    if (!alive)
        co_return;
    // Bound to the account the record was loaded for: written into no other account's record.
    const std::optional<QString> uid = m_loadedUid;
    // Nothing goes to the cloud when the record was loaded signed out or when another account is
    // now signed in.
    if (!uid || signedInUid() != uid)
        co_return;
    try {
        const QString path = documentPath(*uid, snapshot.monthKey);
        const QVariantMap fields = snapshot.toJson();
        co_await m_store.mergeSet(path, fields);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Usage] Remote save failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> UsageService::readyForCurrentAccount()
{
    // Ends with the gate held and `current` loaded for the account signed in at that moment (or with the
    // service gone).
    const LifeToken::Watch alive = m_life.watch();
    for (;;) {
        const std::optional<QString> uid = signedInUid();
        if (uid && m_loadedUid != uid && m_accountGate) {
            // The old account's counters may still be in memory and in the store: the wipe comes first.
            const AccountGate gate = m_accountGate;
            const bool ready = co_await gate(*uid);
            if (!alive)
                co_return;
            if (!ready) {
                // Signed in and out again meanwhile: look again once the auth events have been handled.
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                if (!alive)
                    co_return;
                continue;
            }
        }
        co_await acquire();
        // The account changed while waiting for the gate: give the gate back and repeat the
        // account checks for the new account.
        if (signedInUid() != uid) {
            release();
            continue;
        }
        // A failed load lets go of the gate; a successful one keeps it for the caller.
        auto releaseOnFailure = onScopeExit([this, &alive] {
            if (alive)
                release();
        });
        // Forced, because isLoaded alone would skip the reload for a different account.
        if (!isLoaded || m_loadedUid != uid)
            co_await loadLocked(true);
        releaseOnFailure.dismiss();
        co_return;
    }
}

QCoro::Task<void> UsageService::count(std::function<void(MonthlyUsage &)> raise)
{
    const LifeToken::Watch alive = m_life.watch();
    co_await readyForCurrentAccount();
    if (!alive)
        co_return;
    // readyForCurrentAccount ended holding the gate; this hold releases it after the save.
    const GateHold hold(*this, alive);
    ensureCurrentMonth();
    raise(current);
    // The save is awaited under the gate, so the next count starts from the saved values.
    co_await save();
}

QCoro::Task<void> UsageService::incrementRecording(UsageSource source)
{
    const std::function<void(MonthlyUsage &)> raise = [source](MonthlyUsage &u) {
        ++u.recordingCount;
        if (source == UsageSource::local)
            ++u.localRecordingCount;
    };
    co_await count(raise);
}

QCoro::Task<void> UsageService::incrementGeminiSummary()
{
    const std::function<void(MonthlyUsage &)> raise = [](MonthlyUsage &u) { ++u.ourGeminiSummaryCount; };
    co_await count(raise);
}

QCoro::Task<void> UsageService::addTokenUsage(qint64 audioInput, qint64 output, UsageSource source)
{
    if (source == UsageSource::local) {
        // Only the month roll-over happens; nothing is counted or saved.
        co_await acquire();
        ensureCurrentMonth();
        release();
        co_return;
    }
    // ourGemini adds to our counters; every other non-local source adds to the user's counters.
    const std::function<void(MonthlyUsage &)> raise = [=](MonthlyUsage &u) {
        if (source == UsageSource::ourGemini) {
            u.ourGeminiAudioInputTokens += audioInput;
            u.ourGeminiOutputTokens += output;
        } else {
            u.userGeminiAudioInputTokens += audioInput;
            u.userGeminiOutputTokens += output;
        }
    };
    co_await count(raise);
}

QCoro::Task<void> UsageService::reset()
{
    co_await acquire();
    current = MonthlyUsage::fresh(MonthlyUsage::currentMonthKey());
    // The next count or load reads the current account's record first, and finds nothing of the old one.
    isLoaded = false;
    m_loadedUid.reset();
    const LifeToken::Watch alive = m_life.watch();
    try {
        co_await secureStorage().remove(PrefKeys::monthlyUsage);
    } catch (const std::exception &e) {
        // A failed removal is only logged; the record in memory is already reset.
        logLine(QStringLiteral("[Usage] Local reset failed: ") + QString::fromUtf8(e.what()));
    }
    // A service destroyed during the removal is not touched again.
    if (alive)
        release();
}

} // namespace norvel

#include "usage_service.moc"
