/*
 * Publishes the month's usage record and keeps it in step with the usage service. The constructor
 * gates the service's per-account work on the cross-account wipe guard and rebuilds on each
 * sign-in change. A build either publishes the loaded record and, when signed in, forces a load
 * once the guard has settled on the current user, or publishes a fresh record and loads. Each
 * counting method awaits the service and then republishes its current record if the notifier still
 * exists.
 */
#include "config/monthly_usage_notifier.h"

#include "core/utils/unawaited.h"
#include "services/cloud_auth.h"

#include <QCoro/QCoroSignal>

namespace norvel {

MonthlyUsageNotifier::MonthlyUsageNotifier(UsageService &service, IsSignedInNotifier &signedIn,
                                           CrossAccountWipeGuard *guard, const CloudAuth &auth)
    : Notifier<MonthlyUsage>(MonthlyUsage::fresh(MonthlyUsage::currentMonthKey())),
      m_service(service),
      m_signedIn(signedIn),
      m_guard(guard),
      m_auth(auth)
{
    // Counts for an account wait until the guard is done with it, so they never land in another's record.
    QPointer<CrossAccountWipeGuard> g(guard);
    // Once the guard is gone, the gate lets any account through.
    service.setAccountGate([g](QString uid) -> QCoro::Task<bool> {
        if (!g)
            co_return true;
        co_return co_await g->waitSettledFor(uid);
    });
    QObject::connect(&signedIn, &NotifierBase::changed, this, &MonthlyUsageNotifier::build);
    build();
}

void MonthlyUsageNotifier::build()
{
    // The value first: the work started below may finish before it returns.
    if (m_service.isLoaded) {
        setState(m_service.current);
        if (m_signedIn.state())
            unawaited(forceSync(QPointer<MonthlyUsageNotifier>(this)));
    } else {
        setState(MonthlyUsage::fresh(MonthlyUsage::currentMonthKey()));
        unawaited(init(QPointer<MonthlyUsageNotifier>(this)));
    }
}

QCoro::Task<void> MonthlyUsageNotifier::init(QPointer<MonthlyUsageNotifier> self)
{
    UsageService &service = self->m_service;
    co_await service.load();
    if (self)
        self->setState(service.current);
}

QCoro::Task<void> MonthlyUsageNotifier::forceSync(QPointer<MonthlyUsageNotifier> self)
{
    const std::optional<CloudUser> user = self->m_auth.currentUser();
    if (!user)
        co_return;
    // Wait until the guard has finished with this account; it may first wipe another account's data.
    while (self && self->m_guard && self->m_guard->settledUid() != user->uid) {
        CrossAccountWipeGuard *guard = self->m_guard;
        co_await qCoro(guard, &CrossAccountWipeGuard::settled);
        if (!self)
            co_return;
        // After each settle the user is checked again: the wait ends when the notifier is gone or
        // another user, or none, is signed in; a guard that disappears ends the loop and lets the
        // load run.
        const std::optional<CloudUser> now = self->m_auth.currentUser();
        if (!now || now->uid != user->uid)
            co_return;
    }
    if (!self)
        co_return;
    UsageService &service = self->m_service;
    // The flag asks the service for a forced load, unlike init's plain load().
    co_await service.load(true);
    if (self)
        self->setState(service.current);
}

QCoro::Task<void> MonthlyUsageNotifier::incrementRecording(UsageSource source)
{
    // self is taken before the await because the notifier may be destroyed while the service
    // works; the service reference is copied out so nothing after the await reads through this.
    QPointer<MonthlyUsageNotifier> self(this);
    UsageService &service = m_service;
    co_await service.incrementRecording(source);
    if (self)
        self->setState(service.current);
}

QCoro::Task<void> MonthlyUsageNotifier::incrementGeminiSummary()
{
    QPointer<MonthlyUsageNotifier> self(this);
    UsageService &service = m_service;
    co_await service.incrementGeminiSummary();
    if (self)
        self->setState(service.current);
}

QCoro::Task<void> MonthlyUsageNotifier::addTokenUsage(UsageSource source, qint64 audioInput, qint64 output)
{
    QPointer<MonthlyUsageNotifier> self(this);
    UsageService &service = m_service;
    co_await service.addTokenUsage(audioInput, output, source);
    if (self)
        self->setState(service.current);
}

} // namespace norvel
