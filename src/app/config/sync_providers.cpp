/*
 * Lets the sync wait on the cross-account wipe guard before it runs for a user.
 */
#include "config/sync_providers.h"

#include "core/l10n/app_tr.h"
#include "services/sync_coordinator.h"

#include <stdexcept>

namespace norvel {

QCoro::Task<bool> syncReadyFor(ProviderContainer *container, QString uid)
{
    CrossAccountWipeGuard &guard = container->read(crossAccountWipeGuardProvider);
    QPointer<CrossAccountWipeGuard> alive(&guard);
    // The guard is checked again through the QPointer after the await. A guard destroyed in the
    // meantime gives a plain false instead of the interruption.
    const bool ready = co_await guard.readyFor(uid);
    if (!ready && alive && alive->wipeFailedFor(uid))
        throw SyncInterruptedException(AppTr::t(QStringLiteral("syncPreviousNotesKept")).toStdString());
    co_return ready;
}

} // namespace norvel
