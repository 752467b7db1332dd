/*
 * Publishes whether a forced update is required by asking AppVersionService once at construction
 * and again after every sign-in change.
 */
#include "config/force_update_provider.h"

#include "core/utils/unawaited.h"
#include "services/app_version_service.h"

#include <QPointer>

namespace norvel {

ForceUpdateNotifier::ForceUpdateNotifier(IsSignedInNotifier &signedIn, AppVersionService &version)
    : Notifier<bool>(false), m_version(version)
{
    connect(&signedIn, &NotifierBase::changed, this, [this] {
        // Drops to false at once, so the previous answer is not shown while the new check is
        // pending.
        setState(false);
        unawaited(check());
    });
    unawaited(check());
}

QCoro::Task<void> ForceUpdateNotifier::check()
{
    QPointer<ForceUpdateNotifier> alive(this);
    const bool required = co_await m_version.isForceUpdateRequired();
    // Skips publishing when the notifier was destroyed during the await.
    if (alive)
        setState(required);
}

} // namespace norvel
