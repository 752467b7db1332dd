#pragma once

#include "config/settings_collaborators.h"
#include "core/theme/theme_mode.h"
#include "core/utils/setting_binding.h"
#include "presentation/shared/pickers/downloaded_models_sheet.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace norvel {

class LocalLLMController;
class SettingsUi;

// The settings tab without widgets: the value text of each row, read from the providers, and what a tap
// on a row does (consent, the AI key dialog and guide, help, problem reports, tutorial, outside links).
class SettingsController : public QObject
{
    Q_OBJECT
public:
    enum class Link { contactSupport, privacyPolicy, termsOfService, accountDeletion };

    SettingsController(SettingsCollaborators with, SettingsUi &ui, QObject *parent = nullptr);

    bool signedIn() const;
    // The native name of the UI language; "English" for a code outside the table.
    QString languageValue() const;
    // The auto-stop limit's label; "2 hours" for a value that is none of the offered ones.
    QString autoStopValue() const;
    // The stored English language name as it stands, or "Same as recording".
    QString summaryLanguageValue() const;
    QString themeValue() const;
    // "On", "Off" or "Ask" (fixed English).
    QString consentValue() const;
    // "Set" only for an own key; "Not set" for the cloud function and while unresolved.
    QString apiKeyValue() const;
    QString backendValue() const;
    QString cloudSyncValue() const;
    QString recordingReminderValue() const;
    QString syncReminderValue() const;

    // The cloud AI decision stored so far, and what stores a new one.
    std::optional<bool> consentDecision() const;
    std::function<QCoro::Task<void>(bool accepted)> consentStore() const;

    // The AI back-end choice, made when first asked for.
    LocalLLMController &localLLM();
    // Measures and deletes the downloaded whisper model.
    DownloadedModelsSheet::Models downloadedModels() const;
    // The quick pickers' settings, as the sheets the tab opens take them.
    SettingBinding<QString> languageSetting();
    SettingBinding<int> autoStopSetting();
    SettingBinding<std::optional<QString>> summaryLanguageSetting();
    SettingBinding<ThemeMode> themeSetting();

    [[nodiscard]] QCoro::Task<void> tapConsent();
    [[nodiscard]] QCoro::Task<void> replayTutorial();
    // Asks for notification permission on every tap (its answer changes nothing), then switches.
    [[nodiscard]] QCoro::Task<void> tapRecordingReminder();
    void tapSyncReminder();
    [[nodiscard]] QCoro::Task<void> openApiKeyDialog();
    [[nodiscard]] QCoro::Task<void> openApiKeyGuide();
    [[nodiscard]] QCoro::Task<void> openHelpFaq();
    [[nodiscard]] QCoro::Task<void> openReportProblem();
    // Opens the address in the browser or mail program; the outcome is ignored.
    void openLink(Link link);
    static QUrl linkUrl(Link link);

Q_SIGNALS:
    // A value shown on a row, or the sign-in state, changed.
    void changed();
    void localeChanged();

private:
    SettingsCollaborators m_with;
    SettingsUi &m_ui;
    LocalLLMController *m_localLLM = nullptr;
};

} // namespace norvel
