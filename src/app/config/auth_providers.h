#pragma once

#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace norvel {

// The signed-in account as the cloud auth service reports it.
struct CloudUser
{
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> photoUrl;
    bool operator==(const CloudUser &) const = default;
};

// The sign-in state: the user, or nullopt while signed out (also while loading or failed).
// No account service exists on this build yet, so it stays signed out unless something sets it.
using AuthStateNotifier = Notifier<std::optional<CloudUser>>;
inline const Provider<AuthStateNotifier> authStateProvider{
    "authStateProvider", [](ProviderContainer &) { return std::make_shared<AuthStateNotifier>(std::nullopt); }};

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
public:
    using Wipe = std::function<QCoro::Task<void>()>;
    CrossAccountWipeGuard(AuthStateNotifier &auth, Wipe wipe);

    // The local data wipe; replaced by tests.
    static Wipe defaultWipe();

private:
    static QCoro::Task<void> onAuthState(QPointer<CrossAccountWipeGuard> self, std::optional<CloudUser> user);
    Wipe m_wipe;
};
inline const Provider<CrossAccountWipeGuard> crossAccountWipeGuardProvider{
    "crossAccountWipeGuardProvider", [](ProviderContainer &c) {
        return std::make_shared<CrossAccountWipeGuard>(c.read(authStateProvider), CrossAccountWipeGuard::defaultWipe());
    }};

} // namespace norvel
