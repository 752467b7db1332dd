#include "config/auth_providers.h"

#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "config/local_data_reset_targets.h"
#include "services/local_data_reset_service.h"
#include "services/telemetry_service.h"
#include "core/utils/unawaited.h"

namespace norvel {

IsSignedInNotifier::IsSignedInNotifier(AuthStateNotifier &auth) : Notifier<bool>(auth.state().has_value())
{
    QObject::connect(&auth, &NotifierBase::changed, this, [this, a = &auth] { setState(a->state().has_value()); });
}

CrossAccountWipeGuard::CrossAccountWipeGuard(AuthStateNotifier &auth, Wipe wipe) : m_wipe(std::move(wipe))
{
    QObject::connect(&auth, &NotifierBase::changed, this,
                     [this, a = &auth] { unawaited(onAuthState(QPointer<CrossAccountWipeGuard>(this), a->state())); });
    unawaited(onAuthState(QPointer<CrossAccountWipeGuard>(this), auth.state()));
}

CrossAccountWipeGuard::Wipe CrossAccountWipeGuard::defaultWipe(ProviderContainer &container)
{
    // The container outlives the guard it owns.
    return [&container]() { return LocalDataResetService::instance().wipe(localDataResetTargets(container)); };
}

QCoro::Task<void> CrossAccountWipeGuard::onAuthState(QPointer<CrossAccountWipeGuard> self,
                                                     std::optional<CloudUser> user)
{
    // Built outside the co_await: GCC 12 mishandles ?: temporaries inside a co_await expression.
    std::optional<QString> uid;
    if (user)
        uid = user->uid;
    if (self)
        self->m_settledUid.reset();
    co_await TelemetryService::instance().bindUid(uid);
    if (!user) {
        markSettled(self, uid);
        co_return;
    }
    unawaited(TelemetryService::instance().uploadPending());
    const std::optional<QString> stored = co_await secureStorage().read(PrefKeys::lastSignedInUid);
    if (stored == user->uid) {
        markSettled(self, uid);
        co_return;
    }
    if (stored && !stored->isEmpty()) {
        logLine(QStringLiteral("[CrossAccountGuard] uid changed ") + *stored + QStringLiteral(" → ") + user->uid
                + QStringLiteral("; wiping"));
        if (!self)
            co_return;
        Wipe wipe = self->m_wipe;
        co_await wipe();
    }
    co_await secureStorage().write(PrefKeys::lastSignedInUid, user->uid);
    markSettled(self, uid);
}

void CrossAccountWipeGuard::markSettled(const QPointer<CrossAccountWipeGuard> &self, const std::optional<QString> &uid)
{
    if (!self)
        return;
    self->m_settledUid = uid;
    Q_EMIT self->settled();
}

} // namespace norvel
