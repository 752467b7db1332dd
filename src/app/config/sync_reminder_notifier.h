#pragma once

#include "config/reminder_switch_notifier.h"

namespace norvel {

class NotificationService;

// The weekly reminder to sync (sync_reminder_enabled).
class SyncReminderNotifier final : public ReminderSwitchNotifier
{
public:
    explicit SyncReminderNotifier(NotificationService &service);
};

} // namespace norvel
