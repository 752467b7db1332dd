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
        FirestoreSyncService::Collaborators with;
        with.store = []() -> DocumentStore & { return DocumentStore::instance(); };
        with.uid = []() -> std::optional<QString> {
            const auto user = CloudAuth::instance().currentUser();
            return user ? std::optional<QString>(user->uid) : std::nullopt;
        };
        AppVersionService *version = &c.read(appVersionServiceProvider);
        with.appVersion = [version] { return version->currentVersion(); };
        with.stampVersion = [version] { unawaited(version->stampVersion()); };
        return std::make_shared<FirestoreSyncService>(std::move(with));
    }};

} // namespace norvel
