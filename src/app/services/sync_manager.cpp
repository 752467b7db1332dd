#include "services/sync_manager.h"

#include "config/auth_providers.h"

namespace norvel {

QCoro::Task<void> SyncManager::initialize()
{
    co_return;
}

QCoro::Task<void> SyncManager::syncIfNeeded(ProviderContainer &container)
{
    // Nothing to sync for a signed-out user; the cloud note sync arrives with the account service.
    if (!container.read(isSignedInProvider).state())
        co_return;
    co_return;
}

} // namespace norvel
