/*
 * Builds the single cloud sync service from the container's document store, auth and app version
 * service. It passes lambdas rather than the objects, so each value is read when the service asks
 * for it. The lambdas hold raw pointers to container-owned objects, so the container must outlive
 * the service.
 */
#pragma once

#include "config/app_service_providers.h"
#include "config/cloud_providers.h"
#include "core/utils/provider_container.h"
#include "core/utils/unawaited.h"
#include "services/app_version_service.h"
#include "services/firestore_sync_service.h"

namespace norvel {

// The one cloud note sync service over the default app's document store.
inline const Provider<FirestoreSyncService> syncServiceProvider{
    "syncServiceProvider", [](ProviderContainer &c) {
        DocumentStore *store = &c.read(documentStoreProvider);
        const CloudAuth *auth = &c.read(cloudAuthProvider);
        FirestoreSyncService::Collaborators with;
        with.store = [store]() -> DocumentStore & { return *store; };
        // Reads the current user on every call, so a sign-in or sign-out after construction shows
        // up; nullopt while nobody is signed in.
        with.uid = [auth]() -> std::optional<QString> {
            const auto user = auth->currentUser();
            return user ? std::optional<QString>(user->uid) : std::nullopt;
        };
        AppVersionService *version = &c.read(appVersionServiceProvider);
        with.appVersion = [version] { return version->currentVersion(); };
        // The stamp runs unawaited, so the caller does not wait for it.
        with.stampVersion = [version](QString uid, WriteCheck check) {
            unawaited(version->stampVersion(std::move(uid), std::move(check)));
        };
        return std::make_shared<FirestoreSyncService>(std::move(with));
    }};

} // namespace norvel
