#include "config/notifications_collaborators.h"

#include "config/app_locale_provider.h"
#include "config/share_providers.h"

namespace norvel {

NotificationsCollaborators notificationsCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    NotificationsCollaborators w;
    w.history = [c]() -> AdminNoticeHistory & { return c->read(adminNoticeHistoryProvider); };
    w.locale = [c]() -> AppLocaleNotifier & { return c->read(appLocaleProvider); };
    w.urlLauncher = [c]() -> UrlLauncher & { return c->read(urlLauncherProvider); };
    return w;
}

} // namespace norvel
