#pragma once

#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"
#include "services/auth_service.h"
#include "services/cloud_auth.h"
#include "services/cloud_user.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace norvel {

// The sign-in state: the user, or nullopt while signed out (also while loading or failed).
// Follows the backend's auth service (CloudAuth).
using AuthStateNotifier = Notifier<std::optional<CloudUser>>;
inline const Provider<AuthStateNotifier> authStateProvider{"authStateProvider", [](ProviderContainer &) {
    auto n = std::make_shared<AuthStateNotifier>(CloudAuth::instance().currentUser());
    QObject::connect(&CloudAuth::instance(), &CloudAuth::authStateChanged, n.get(),
                     [p = n.get()] { p->setState(CloudAuth::instance().currentUser()); });
    return n;
}};

// The one sign-in service.
inline const Provider<AuthService> authServiceProvider{
    "authServiceProvider", [](ProviderContainer &) { return std::make_shared<AuthService>(); }};

// True exactly while a user is signed in; follows authStateProvider.
class IsSignedInNotifier : public Notifier<bool>
{
public:
    explicit IsSignedInNotifier(AuthStateNotifier &auth);
};
inline const Provider<IsSignedInNotifier> isSignedInProvider{
    "isSignedInProvider",
    [](ProviderContainer &c) { return std::make_shared<IsSignedInNotifier>(c.read(authStateProvider)); }};

// Clears one account's local data before another account uses it. Lives as long as the root view.
class CrossAccountWipeGuard : public QObject
{
    Q_OBJECT
public:
    using Wipe = std::function<QCoro::Task<void>()>;
    CrossAccountWipeGuard(AuthStateNotifier &auth, Wipe wipe);

    // The local data wipe; replaced by tests.
    static Wipe defaultWipe(ProviderContainer &container);

    // The account whose run has finished, wipe included; nothing while signed out or while a run is pending.
    // Work that must see only the new account's local data (the usage merge) waits for it.
    std::optional<QString> settledUid() const { return m_settledUid; }

Q_SIGNALS:
    void settled();

private:
    [[nodiscard]] static QCoro::Task<void> onAuthState(QPointer<CrossAccountWipeGuard> self, std::optional<CloudUser> user);
    static void markSettled(const QPointer<CrossAccountWipeGuard> &self, const std::optional<QString> &uid);
    Wipe m_wipe;
    std::optional<QString> m_settledUid;
};
inline const Provider<CrossAccountWipeGuard> crossAccountWipeGuardProvider{
    "crossAccountWipeGuardProvider", [](ProviderContainer &c) {
        return std::make_shared<CrossAccountWipeGuard>(c.read(authStateProvider), CrossAccountWipeGuard::defaultWipe(c));
    }};

} // namespace norvel
