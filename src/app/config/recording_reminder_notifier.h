#pragma once

#include "config/reminder_switch_notifier.h"

namespace norvel {

class NotificationService;

// The daily reminder to record (recording_reminder_enabled).
class RecordingReminderNotifier final : public ReminderSwitchNotifier
{
public:
    explicit RecordingReminderNotifier(NotificationService &service);
};

} // namespace norvel
