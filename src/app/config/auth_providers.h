#pragma once

#include "config/app_service_providers.h"
#include "config/auth_derived_notifier.h"
#include "config/auth_state_notifier.h"
#include "config/cloud_providers.h"
#include "config/cross_account_wipe_guard.h"
#include "core/utils/provider_container.h"
#include "services/auth_service.h"
#include "services/cloud_auth.h"
#include "services/cloud_user.h"

#include <memory>
#include <optional>

namespace norvel {

// The account's providers. Screens learn about the account only through these; services that need the
// user id get the CloudAuth of cloudAuthProvider and read currentUser() at the moment of the call.

// The sign-in state, following the backend's auth service (CloudAuth); loading until the stored session is read.
inline const Provider<AuthStateNotifier> authStateProvider{
    "authStateProvider", [](ProviderContainer &c) {
        CloudAuth &auth = c.read(cloudAuthProvider);
        auto n = std::make_shared<AuthStateNotifier>(auth.currentUser(), !auth.isRestored());
        QObject::connect(&auth, &CloudAuth::authStateChanged, n.get(),
                         [p = n.get(), a = &auth] { p->setState(a->currentUser()); });
        return n;
    }};

// The one sign-in service (e-mail, Google, Apple, sign-out).
inline const Provider<AuthService> authServiceProvider{
    "authServiceProvider",
    [](ProviderContainer &c) { return std::make_shared<AuthService>(c.read(cloudAuthProvider)); }};

// The user of authStateProvider; none while loading or signed out.
using CurrentUserNotifier = AuthDerivedNotifier<std::optional<CloudUser>>;
inline const Provider<CurrentUserNotifier> currentUserProvider{
    "currentUserProvider", [](ProviderContainer &c) {
        return std::make_shared<CurrentUserNotifier>(c.read(authStateProvider),
                                                     [](const std::optional<CloudUser> &u) { return u; });
    }};

// True exactly while a user is signed in; follows authStateProvider.
class IsSignedInNotifier : public Notifier<bool>
{
public:
    explicit IsSignedInNotifier(AuthStateNotifier &auth);
};
inline const Provider<IsSignedInNotifier> isSignedInProvider{
    "isSignedInProvider",
    [](ProviderContainer &c) { return std::make_shared<IsSignedInNotifier>(c.read(authStateProvider)); }};

// Signed out: ""; otherwise the display name when there is one (even an empty one), else the e-mail up
// to its first "@", else "User".
QString userDisplayNameFor(const std::optional<CloudUser> &user);

using AccountTextNotifier = AuthDerivedNotifier<std::optional<QString>>;
inline const Provider<AccountTextNotifier> userEmailProvider{
    "userEmailProvider", [](ProviderContainer &c) {
        return std::make_shared<AccountTextNotifier>(
            c.read(authStateProvider), [](const std::optional<CloudUser> &u) { return u ? u->email : std::nullopt; });
    }};
inline const Provider<AccountTextNotifier> userPhotoUrlProvider{
    "userPhotoUrlProvider", [](ProviderContainer &c) {
        return std::make_shared<AccountTextNotifier>(c.read(authStateProvider), [](const std::optional<CloudUser> &u) {
            return u ? u->photoUrl : std::nullopt;
        });
    }};
using AccountNameNotifier = AuthDerivedNotifier<QString>;
inline const Provider<AccountNameNotifier> userDisplayNameProvider{
    "userDisplayNameProvider", [](ProviderContainer &c) {
        return std::make_shared<AccountNameNotifier>(c.read(authStateProvider), &userDisplayNameFor);
    }};

// The wipe guard (see CrossAccountWipeGuard); the root view keeps it for the whole run.
inline const Provider<CrossAccountWipeGuard> crossAccountWipeGuardProvider{
    "crossAccountWipeGuardProvider", [](ProviderContainer &c) {
        return std::make_shared<CrossAccountWipeGuard>(c.read(authStateProvider), c.read(telemetryServiceProvider),
                                                       CrossAccountWipeGuard::defaultWipe(c),
                                                       CrossAccountWipeGuard::defaultHooks(c));
    }};

} // namespace norvel
