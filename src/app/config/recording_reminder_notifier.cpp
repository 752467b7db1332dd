/*
 * Ties the recording reminder's stored switch to the service's daily schedule and cancel calls.
 */
#include "config/recording_reminder_notifier.h"

#include "core/utils/preference_keys.h"
#include "services/notification_service.h"

namespace norvel {

// Only the service's address is captured, so it must outlive this notifier.
RecordingReminderNotifier::RecordingReminderNotifier(NotificationService &service)
    : ReminderSwitchNotifier(
        PrefKeys::recordingReminderEnabled, [s = &service] { return s->scheduleDailyReminder(); },
        [s = &service] { return s->cancelDailyReminder(); })
{ }

} // namespace norvel
