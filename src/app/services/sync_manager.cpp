#include "services/sync_manager.h"

namespace norvel {

QCoro::Task<void> SyncManager::initialize()
{
    co_return;
}

QCoro::Task<void> SyncManager::syncIfNeeded(bool signedIn)
{
    // Nothing to sync for a signed-out user; the cloud note sync arrives with the account service.
    if (!signedIn)
        co_return;
    co_return;
}

} // namespace norvel
