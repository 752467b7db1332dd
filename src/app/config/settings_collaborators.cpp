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
    w.signedIn = [c]() -> IsSignedInNotifier & { return c->read(isSignedInProvider); };
    w.locale = [c]() -> AppLocaleNotifier & { return c->read(appLocaleProvider); };
    w.autoStop = [c]() -> AutoStopNotifier & { return c->read(autoStopProvider); };
    w.summaryLanguage = [c]() -> SummaryLanguageNotifier & { return c->read(summaryLanguageProvider); };
    w.theme = [c]() -> ThemeModeNotifier & { return c->read(themeModeProvider); };
    w.consent = [c]() -> CloudAiConsentNotifier & { return c->read(cloudAiConsentProvider); };
    w.apiKey = [c]() -> GeminiApiKeyNotifier & { return c->read(geminiApiKeyProvider); };
    w.backend = [c]() -> LocalLLMBackendNotifier & { return c->read(localLLMBackendProvider); };
    w.cloudSyncEnabled = [c]() -> CloudSyncEnabledNotifier & { return c->read(cloudSyncEnabledProvider); };
    w.recordingReminder = [c]() -> RecordingReminderNotifier & { return c->read(recordingReminderEnabledProvider); };
    w.syncReminder = [c]() -> SyncReminderNotifier & { return c->read(syncReminderEnabledProvider); };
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
    w.notifications = [c]() -> NotificationService & { return c->read(notificationServiceProvider); };
    w.tutorial = [c]() -> TutorialService & { return c->read(tutorialServiceProvider); };
    w.urlLauncher = [c]() -> UrlLauncher & { return c->read(urlLauncherProvider); };
    w.problemReports = [c]() -> ProblemReportService & { return c->read(problemReportServiceProvider); };
    w.auth = [c]() -> AuthService & { return c->read(authServiceProvider); };
    w.storeConsent = cloudAiConsentStore(container);
    w.localLLM = localLLMCollaborators(container);
    w.whisperModelBytes = [c] { return c->read(whisperServiceProvider).modelSizeBytes(); };
    w.deleteWhisperModel = [c] { return deleteWhisperModel(c); };
    w.languageSetting = [c] { return appLocaleBinding(*c); };
    w.autoStopSetting = [c] { return autoStopBinding(*c); };
    w.summaryLanguageSetting = [c] { return summaryLanguageBinding(*c); };
    w.themeSetting = [c] { return themeModeBinding(*c); };
    return w;
}

} // namespace norvel
