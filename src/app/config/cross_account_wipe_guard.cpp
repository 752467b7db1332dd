#include "config/cross_account_wipe_guard.h"

#include "config/local_data_reset_targets.h"
#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"
#include "services/local_data_reset_service.h"
#include "services/telemetry_service.h"

#include <QCoro/QCoroSignal>

namespace norvel {

CrossAccountWipeGuard::CrossAccountWipeGuard(AuthStateNotifier &auth, Wipe wipe) : m_wipe(std::move(wipe))
{
    QObject::connect(&auth, &NotifierBase::changed, this, [this, a = &auth] { enqueue(a->state()); });
    enqueue(auth.state());
}

CrossAccountWipeGuard::Wipe CrossAccountWipeGuard::defaultWipe(ProviderContainer &container)
{
    // The container outlives the guard it owns.
    return [&container]() { return LocalDataResetService::instance().wipe(localDataResetTargets(container)); };
}

void CrossAccountWipeGuard::enqueue(std::optional<CloudUser> user)
{
    m_latestUid = user ? std::optional<QString>(user->uid) : std::nullopt;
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
    while (self && !self->m_queue.isEmpty()) {
        const std::optional<CloudUser> user = self->m_queue.takeFirst();
        lastUid = user ? std::optional<QString>(user->uid) : std::nullopt;
        co_await runOnce(self, user);
    }
    if (!self)
        co_return;
    self->m_running = false;
    self->m_settled = true;
    self->m_settledUid = lastUid;
    Q_EMIT self->settled();
}

QCoro::Task<void> CrossAccountWipeGuard::runOnce(QPointer<CrossAccountWipeGuard> self, std::optional<CloudUser> user)
{
    // Built outside the co_await: GCC 12 mishandles ?: temporaries inside a co_await expression.
    std::optional<QString> uid;
    if (user)
        uid = user->uid;
    co_await TelemetryService::instance().bindUid(uid);
    if (!user)
        co_return;
    unawaited(TelemetryService::instance().uploadPending());
    const std::optional<QString> stored = co_await secureStorage().read(PrefKeys::lastSignedInUid);
    if (stored == user->uid)
        co_return;
    if (stored && !stored->isEmpty()) {
        logLine(QStringLiteral("[CrossAccountGuard] uid changed ") + *stored + QStringLiteral(" → ") + user->uid
                + QStringLiteral("; wiping"));
        if (!self)
            co_return;
        Wipe wipe = self->m_wipe;
        co_await wipe();
    }
    co_await secureStorage().write(PrefKeys::lastSignedInUid, user->uid);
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
