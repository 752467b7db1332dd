/*
 * Builds the notifications screen's collaborators from the container through lookUp on the notice
 * history, app locale and URL launcher providers.
 */
#include "config/notifications_collaborators.h"

#include "config/app_locale_provider.h"
#include "config/share_providers.h"

namespace norvel {

NotificationsCollaborators notificationsCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    NotificationsCollaborators w;
    w.history = lookUp(*c, adminNoticeHistoryProvider);
    w.locale = lookUp(*c, appLocaleProvider);
    w.urlLauncher = lookUp(*c, urlLauncherProvider);
    return w;
}

} // namespace norvel
