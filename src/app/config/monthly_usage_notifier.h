#pragma once

#include "config/ai_providers.h"
#include "config/auth_providers.h"
#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"
#include "services/monthly_usage.h"
#include "services/usage_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace norvel {

// Publishes the usage record of the current month and forwards every count to the usage service.
// Built again on every sign-in and sign-out: a sign-in merges the account's cloud record, once the
// cross-account guard has finished with that account (so a wipe of another account's data comes first).
class MonthlyUsageNotifier : public Notifier<MonthlyUsage>
{
public:
    MonthlyUsageNotifier(UsageService &service, IsSignedInNotifier &signedIn, CrossAccountWipeGuard *guard,
                         const CloudAuth &auth);

    [[nodiscard]] QCoro::Task<void> incrementRecording(UsageSource source);
    [[nodiscard]] QCoro::Task<void> incrementGeminiSummary();
    [[nodiscard]] QCoro::Task<void> addTokenUsage(UsageSource source, qint64 audioInput = 0, qint64 output = 0);

private:
    void build();
    [[nodiscard]] static QCoro::Task<void> init(QPointer<MonthlyUsageNotifier> self);
    [[nodiscard]] static QCoro::Task<void> forceSync(QPointer<MonthlyUsageNotifier> self);

    UsageService &m_service;
    IsSignedInNotifier &m_signedIn;
    QPointer<CrossAccountWipeGuard> m_guard;
    const CloudAuth &m_auth;
};

inline const Provider<MonthlyUsageNotifier> monthlyUsageProvider{
    "monthlyUsageProvider", [](ProviderContainer &c) {
        return std::make_shared<MonthlyUsageNotifier>(c.read(usageServiceProvider), c.read(isSignedInProvider),
                                                      &c.read(crossAccountWipeGuardProvider),
                                                      c.read(cloudAuthProvider));
    }};

} // namespace norvel
