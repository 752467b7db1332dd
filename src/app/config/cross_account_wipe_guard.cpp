#include "config/cross_account_wipe_guard.h"

#include "config/app_service_providers.h"
#include "config/local_data_reset_targets.h"
#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace norvel {

CrossAccountWipeGuard::CrossAccountWipeGuard(AuthStateNotifier &auth, TelemetryService &telemetry, Wipe wipe)
    : m_telemetry(telemetry), m_wipe(std::move(wipe))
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

void CrossAccountWipeGuard::enqueue(std::optional<CloudUser> user)
{
    m_latestUid = user ? std::optional<QString>(user->uid) : std::nullopt;
    m_latestUser = user;
    m_settled = false;
    m_settledUid.reset();
    m_queue.append(std::move(user));
    if (!m_running)
        unawaited(drain(QPointer<CrossAccountWipeGuard>(this)));
}

QCoro::Task<void> CrossAccountWipeGuard::drain(QPointer<CrossAccountWipeGuard> self)
{
    self->m_running = true;
    std::optional<QString> lastUid;
    bool confirmed = true;
    while (self && !self->m_queue.isEmpty()) {
        const std::optional<CloudUser> user = self->m_queue.takeFirst();
        lastUid = user ? std::optional<QString>(user->uid) : std::nullopt;
        confirmed = co_await runOnce(self, user);
    }
    if (!self)
        co_return;
    self->m_running = false;
    self->m_settled = true;
    self->m_settledUid = confirmed ? lastUid : std::nullopt;
    self->m_unconfirmedUid = confirmed ? std::nullopt : lastUid;
    Q_EMIT self->settled();
}

QCoro::Task<bool> CrossAccountWipeGuard::runOnce(QPointer<CrossAccountWipeGuard> self, std::optional<CloudUser> user)
{
    // Built outside the co_await: GCC 12 mishandles ?: temporaries inside a co_await expression.
    std::optional<QString> uid;
    if (user)
        uid = user->uid;
    if (!self)
        co_return true;
    // The container owns the telemetry service and outlives every run of the guard.
    TelemetryService &telemetry = self->m_telemetry;
    co_await telemetry.bindUid(uid);
    if (!user)
        co_return true;
    // A failed read is not an absent key: taken for a fresh device it would hand the previous
    // account's notes to this one.
    SecureRead stored = co_await secureStorage().tryRead(PrefKeys::lastSignedInUid);
    for (int i = 0; stored.failed && i < readRetryDelaysMs.size(); ++i) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(readRetryDelaysMs.at(i)));
        stored = co_await secureStorage().tryRead(PrefKeys::lastSignedInUid);
    }
    if (stored.failed) {
        logLine(QStringLiteral("[CrossAccountGuard] cannot read the last account; no sync for ") + user->uid
                + QStringLiteral(" until it can be read"));
        co_return false;
    }
    if (stored.value != user->uid) {
        if (stored.value && !stored.value->isEmpty()) {
            logLine(QStringLiteral("[CrossAccountGuard] uid changed ") + *stored.value + QStringLiteral(" → ")
                    + user->uid + QStringLiteral("; wiping"));
            if (!self)
                co_return true;
            Wipe wipe = self->m_wipe;
            co_await wipe();
        }
        co_await secureStorage().write(PrefKeys::lastSignedInUid, user->uid);
    }
    // Only now: before the wipe, the pending logs may be the previous account's.
    unawaited(telemetry.uploadPending());
    co_return true;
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
    if (m_settled && m_unconfirmedUid == uid && m_latestUser && m_latestUser->uid == uid) {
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
