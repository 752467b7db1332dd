/*
 * Fills the home shell's collaborators from a provider container. Lookups and lambdas keep only
 * the container's address and read providers when called. The container must therefore outlive the
 * struct, and each call sees the instances current at that moment.
 */
#include "config/shell_collaborators.h"

#include "config/admin_notice_providers.h"
#include "config/app_locale_provider.h"
#include "config/app_service_providers.h"
#include "config/cloud_providers.h"
#include "config/connectivity_notifier.h"
#include "config/feedback_providers.h"
#include "config/force_update_provider.h"
#include "config/gemini_api_key_notifier.h"
#include "config/note_providers.h"
#include "config/recording_session_providers.h"
#include "config/requested_tab_notifier.h"
#include "config/share_providers.h"
#include "config/sync_manager.h"
#include "services/feedback_service.h"

namespace norvel {

ShellCollaborators shellCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    ShellCollaborators w;
    w.noticeBannerList = lookUp(*c, adminNoticeBannerListProvider);
    w.locale = lookUp(*c, appLocaleProvider);
    w.dismissNotice = [c](QString id) { return dismissAdminNotice(*c, std::move(id)); };
    w.urlLauncher = lookUp(*c, urlLauncherProvider);
    w.feedbackBubble = lookUp(*c, feedbackBubbleVisibleProvider);
    // The app version, cloud auth and document store are read at send time, so a sign-in or wipe
    // that rebuilt them before then is taken into account.
    w.sendFeedback = [c](FeedbackSubmission submission) {
        return FeedbackService::submit(submission, c->read(appVersionServiceProvider), c->read(cloudAuthProvider),
                                       c->read(documentStoreProvider));
    };
    w.requestedTab = lookUp(*c, requestedTabProvider);
    w.forceUpdateRequired = lookUp(*c, forceUpdateRequiredProvider);
    w.connectivity = lookUp(*c, connectivityProvider);
    w.notes = lookUp(*c, meetingNoteRepositoryProvider);
    // Both reads are made only to build the two notifiers; the returned references are discarded.
    w.loadStoredSettings = [c] {
        c->read(geminiApiKeyProvider);
        c->read(appLocaleProvider);
    };
    w.syncIfNeeded = [c] { return SyncManager::syncIfNeeded(*c); };
    w.tutorial = lookUp(*c, tutorialServiceProvider);
    w.recordingSession = lookUp(*c, recordingSessionProvider);
    // Builds the share service on first use and asks it to remove its stale twins; nothing is
    // returned to await.
    w.removeStaleShareTwins = [c] { c->read(shareServiceProvider).removeStaleTwins(); };
    w.appVersion = lookUp(*c, appVersionServiceProvider);
    return w;
}

} // namespace norvel
