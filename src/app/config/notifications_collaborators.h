#pragma once

#include "config/admin_notice_providers.h"

#include <functional>

namespace norvel {

class AppLocaleNotifier;
class UrlLauncher;

// What the notifications screen reads and calls.
struct NotificationsCollaborators
{
    std::function<AdminNoticeHistory &()> history;
    std::function<AppLocaleNotifier &()> locale;
    std::function<UrlLauncher &()> urlLauncher;
};

NotificationsCollaborators notificationsCollaborators(ProviderContainer &container);

} // namespace norvel
