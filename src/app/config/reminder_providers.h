/*
 * Registers the two reminder switches, each built around the shared notification service.
 */
#pragma once

#include "config/app_service_providers.h"
#include "config/recording_reminder_notifier.h"
#include "config/sync_reminder_notifier.h"
#include "core/utils/provider_container.h"

namespace norvel {

inline const Provider<RecordingReminderNotifier> recordingReminderEnabledProvider{
    "recordingReminderEnabledProvider", [](ProviderContainer &c) {
        // The notification service is resolved first, so it exists before the switch that captures
        // its address.
        return std::make_shared<RecordingReminderNotifier>(c.read(notificationServiceProvider));
    }};

inline const Provider<SyncReminderNotifier> syncReminderEnabledProvider{
    "syncReminderEnabledProvider",
    [](ProviderContainer &c) { return std::make_shared<SyncReminderNotifier>(c.read(notificationServiceProvider)); }};

} // namespace norvel
