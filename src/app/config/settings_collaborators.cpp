/*
 * Assembles the settings tab's collaborators from a provider container. Most members are lookups
 * into the container; the rest are lambdas that capture its address and read providers only when
 * called, so the container must outlive the returned struct. Watching registers the same onChange
 * on all eleven shown settings. Deleting the whisper model also updates the download banner when
 * one exists.
 */
#include "config/settings_collaborators.h"

#include "config/app_locale_provider.h"
#include "config/app_service_providers.h"
#include "config/auth_providers.h"
#include "config/auto_stop_notifier.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/gemini_api_key_notifier.h"
#include "config/local_llm_backend_notifier.h"
#include "config/problem_report_service_provider.h"
#include "config/provider_watch.h"
#include "config/reminder_providers.h"
#include "config/setting_bindings.h"
#include "config/share_providers.h"
#include "config/summary_language_notifier.h"
#include "config/sync_providers.h"
#include "config/theme_mode_notifier.h"
#include "config/whisper_providers.h"

namespace norvel {

namespace {
// The service is read before the await. The banner is updated only when bytes were actually freed
// and its provider already exists, so a deletion with no banner open does not create one.
QCoro::Task<qint64> deleteWhisperModel(ProviderContainer *container)
{
    WhisperService &whisper = container->read(whisperServiceProvider);
    const qint64 freed = co_await whisper.deleteModel();
    // The download banner mirrors the shared service only while a download runs, so it hears of the
    // deletion here and offers the download again.
    if (freed > 0 && container->exists(whisperDownloadProvider))
        container->read(whisperDownloadProvider).setState({whisper.state(), whisper.progress(), whisper.error()});
    co_return freed;
}
} // namespace

SettingsCollaborators settingsCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    SettingsCollaborators w;
    w.signedIn = lookUp(*c, isSignedInProvider);
    w.locale = lookUp(*c, appLocaleProvider);
    w.autoStop = lookUp(*c, autoStopProvider);
    w.summaryLanguage = lookUp(*c, summaryLanguageProvider);
    w.theme = lookUp(*c, themeModeProvider);
    w.consent = lookUp(*c, cloudAiConsentProvider);
    w.apiKey = lookUp(*c, geminiApiKeyProvider);
    w.backend = lookUp(*c, localLLMBackendProvider);
    w.cloudSyncEnabled = lookUp(*c, cloudSyncEnabledProvider);
    w.recordingReminder = lookUp(*c, recordingReminderEnabledProvider);
    w.syncReminder = lookUp(*c, syncReminderEnabledProvider);
    // Each call registers eleven watches tied to owner, one per setting looked up above; keep this
    // list in step with those lookups so every shown row refreshes, also after a rebuild.
    w.watch = [c](QObject *owner, std::function<void()> onChange) {
        watchAcrossRebuilds(owner, *c, isSignedInProvider, onChange);
        watchAcrossRebuilds(owner, *c, appLocaleProvider, onChange);
        watchAcrossRebuilds(owner, *c, autoStopProvider, onChange);
        watchAcrossRebuilds(owner, *c, summaryLanguageProvider, onChange);
        watchAcrossRebuilds(owner, *c, themeModeProvider, onChange);
        watchAcrossRebuilds(owner, *c, cloudAiConsentProvider, onChange);
        watchAcrossRebuilds(owner, *c, geminiApiKeyProvider, onChange);
        watchAcrossRebuilds(owner, *c, localLLMBackendProvider, onChange);
        watchAcrossRebuilds(owner, *c, cloudSyncEnabledProvider, onChange);
        watchAcrossRebuilds(owner, *c, recordingReminderEnabledProvider, onChange);
        watchAcrossRebuilds(owner, *c, syncReminderEnabledProvider, onChange);
    };
    w.notifications = lookUp(*c, notificationServiceProvider);
    w.tutorial = lookUp(*c, tutorialServiceProvider);
    w.urlLauncher = lookUp(*c, urlLauncherProvider);
    w.problemReports = lookUp(*c, problemReportServiceProvider);
    w.auth = lookUp(*c, authServiceProvider);
    w.storeConsent = cloudAiConsentStore(container);
    w.localLLM = localLLMCollaborators(container);
    // Asks the whisper service at each call, so the size reflects a model downloaded or deleted
    // since the struct was built.
    w.whisperModelBytes = [c] { return c->read(whisperServiceProvider).modelSizeBytes(); };
    w.deleteWhisperModel = [c] { return deleteWhisperModel(c); };
    // Each picker binding is built fresh when called, so it ties to the notifier instances current
    // at that moment rather than ones a wipe may have replaced.
    w.languageSetting = [c] { return appLocaleBinding(*c); };
    w.autoStopSetting = [c] { return autoStopBinding(*c); };
    w.summaryLanguageSetting = [c] { return summaryLanguageBinding(*c); };
    w.themeSetting = [c] { return themeModeBinding(*c); };
    return w;
}

} // namespace norvel
