/*
 * Binds the weekly sync reminder switch to its preference key, scheduling or cancelling the
 * reminder through the notification service.
 */
#include "config/sync_reminder_notifier.h"

#include "core/utils/preference_keys.h"
#include "services/notification_service.h"

namespace norvel {

SyncReminderNotifier::SyncReminderNotifier(NotificationService &service)
    : ReminderSwitchNotifier(
        PrefKeys::syncReminderEnabled, [s = &service] { return s->scheduleWeeklySyncReminder(); },
        [s = &service] { return s->cancelWeeklySyncReminder(); })
{ }

} // namespace norvel
