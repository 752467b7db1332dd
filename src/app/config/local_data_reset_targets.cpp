/*
 * Builds the callbacks the local data wipe runs against this container: cancelling jobs, reaching
 * the note repository, resetting the AI key and consent, cancelling reminders and rebuilding
 * derived lists. Each callback keeps a raw pointer to the container and reads providers only when
 * it runs, so the container must outlive the returned Targets. Where a provider may not exist yet,
 * the callback checks first and does nothing.
 */
#include "config/local_data_reset_targets.h"

#include "config/admin_notice_providers.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/gemini_api_key_notifier.h"
#include "config/monthly_usage_notifier.h"
#include "config/note_providers.h"
#include "config/processing_providers.h"
#include "config/reminder_providers.h"

#include <exception>

namespace norvel {

QStringList keptAsideCopies(ProviderContainer &container)
{
    // Joins the note repository's kept-aside copies with those of the reminders store; either part
    // may be empty.
    return container.read(meetingNoteRepositoryProvider).keptAsideCopies()
        + container.read(notificationServiceProvider).reminders().keptAsideCopies();
}

LocalDataResetService::Targets localDataResetTargets(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    LocalDataResetService::Targets t;
    t.cancelAllJobs = [c] {
        if (c->exists(backgroundProcessingProvider))
            c->read(backgroundProcessingProvider).cancelAll();
    };
    t.cancelJobsOf = [c](const QString &noteId) {
        if (c->exists(backgroundProcessingProvider))
            c->read(backgroundProcessingProvider).cancel(noteId);
    };
    t.notes = lookUp(*c, meetingNoteRepositoryProvider);
    t.keptAsideCopies = [c] { return keptAsideCopies(*c); };
    t.resetAiKey = [c]() -> QCoro::Task<void> {
        if (c->exists(geminiApiKeyProvider))
            co_await c->read(geminiApiKeyProvider).reset();
    };
    t.resetConsent = [c]() -> QCoro::Task<void> {
        if (c->exists(cloudAiConsentProvider))
            co_await c->read(cloudAiConsentProvider).reset();
    };
    t.cancelReminders = [c]() -> QCoro::Task<void> {
        // Scheduled in an earlier run too, so asked of the service whether or not a switch was built.
        NotificationService &service = c->read(notificationServiceProvider);
        // A failing daily cancel does not stop the weekly one: its exception is held and rethrown
        // only after both have been tried.
        std::exception_ptr failure;
        try {
            co_await service.cancelDailyReminder();
        } catch (...) {
            failure = std::current_exception();
        }
        co_await service.cancelWeeklySyncReminder();
        if (failure)
            std::rethrow_exception(failure);
    };
    // Invalidating these makes their next read build new instances instead of keeping values from
    // before the wipe.
    t.rebuildLists = [c] {
        c->invalidate(meetingNotesProvider);
        c->invalidate(monthlyUsageProvider);
        c->invalidate(adminNoticeDismissedIdsProvider);
        c->invalidate(recordingReminderEnabledProvider);
        c->invalidate(syncReminderEnabledProvider);
    };
    return t;
}

} // namespace norvel
