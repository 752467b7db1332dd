#pragma once

#include "config/local_llm_collaborators.h"
#include "core/theme/theme_mode.h"
#include "core/utils/setting_binding.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace norvel {

class AppLocaleNotifier;
class AuthService;
class AutoStopNotifier;
class CloudAiConsentNotifier;
class CloudSyncEnabledNotifier;
class GeminiApiKeyNotifier;
class IsSignedInNotifier;
class LocalLLMBackendNotifier;
class NotificationService;
class ProblemReportService;
class ProviderContainer;
class RecordingReminderNotifier;
class SummaryLanguageNotifier;
class SyncReminderNotifier;
class ThemeModeNotifier;
class TutorialService;
class UrlLauncher;

// What the settings tab reads and changes: the settings its rows show, the services its rows call, and
// the inputs of the sheets it opens. Looked up at each use: a local wipe or a sign-in may rebuild some.
struct SettingsCollaborators
{
    // The settings shown on the rows.
    std::function<IsSignedInNotifier &()> signedIn;
    std::function<AppLocaleNotifier &()> locale;
    std::function<AutoStopNotifier &()> autoStop;
    std::function<SummaryLanguageNotifier &()> summaryLanguage;
    std::function<ThemeModeNotifier &()> theme;
    std::function<CloudAiConsentNotifier &()> consent;
    std::function<GeminiApiKeyNotifier &()> apiKey;
    std::function<LocalLLMBackendNotifier &()> backend;
    std::function<CloudSyncEnabledNotifier &()> cloudSyncEnabled;
    std::function<RecordingReminderNotifier &()> recordingReminder;
    std::function<SyncReminderNotifier &()> syncReminder;
    // Calls onChange at each change of a shown setting, also after a local wipe rebuilt it.
    std::function<void(QObject *owner, std::function<void()> onChange)> watch;
    // What the rows call.
    std::function<NotificationService &()> notifications;
    std::function<TutorialService &()> tutorial;
    std::function<UrlLauncher &()> urlLauncher;
    std::function<ProblemReportService &()> problemReports;
    std::function<AuthService &()> auth;
    // The consent sheet's answer.
    std::function<QCoro::Task<void>(bool accepted)> storeConsent;
    // The AI back-end picker's.
    LocalLLMCollaborators localLLM;
    // The downloaded whisper model: its size on disk, and its deletion (the bytes freed), which the
    // download banner hears of.
    std::function<QCoro::Task<qint64>()> whisperModelBytes;
    std::function<QCoro::Task<qint64>()> deleteWhisperModel;
    // The quick pickers' settings, built when a picker opens.
    std::function<SettingBinding<QString>()> languageSetting;
    std::function<SettingBinding<int>()> autoStopSetting;
    std::function<SettingBinding<std::optional<QString>>()> summaryLanguageSetting;
    std::function<SettingBinding<ThemeMode>()> themeSetting;
};

SettingsCollaborators settingsCollaborators(ProviderContainer &container);

} // namespace norvel
