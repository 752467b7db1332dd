#include "presentation/account/settings_controller.h"

#include "config/app_locale_provider.h"
#include "config/app_service_providers.h"
#include "config/auth_providers.h"
#include "config/auto_stop_notifier.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/gemini_api_key_notifier.h"
#include "config/local_llm_backend_notifier.h"
#include "config/local_llm_collaborators.h"
#include "config/problem_report_service_provider.h"
#include "config/reminder_providers.h"
#include "config/setting_bindings.h"
#include "config/share_providers.h"
#include "config/summary_language_notifier.h"
#include "config/sync_providers.h"
#include "config/theme_mode_notifier.h"
#include "config/whisper_providers.h"
#include "core/l10n/app_language_names.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/utils/auto_stop_options.h"
#include "core/utils/deployment.h"
#include "core/utils/unawaited.h"
#include "presentation/account/problem_report_controller.h"
#include "presentation/account/settings_ui.h"
#include "presentation/shared/pickers/local_llm_controller.h"

#include <QPointer>
#include <QUrlQuery>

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

SettingsController::SettingsController(ProviderContainer &container, SettingsUi &ui, QObject *parent)
    : QObject(parent), m_container(container), m_ui(ui)
{
    const QList<NotifierBase *> watched{
        &container.read(appLocaleProvider),           &container.read(autoStopProvider),
        &container.read(summaryLanguageProvider),     &container.read(themeModeProvider),
        &container.read(cloudAiConsentProvider),      &container.read(geminiApiKeyProvider),
        &container.read(localLLMBackendProvider),     &container.read(cloudSyncEnabledProvider),
        &container.read(isSignedInProvider),          &container.read(recordingReminderEnabledProvider),
        &container.read(syncReminderEnabledProvider),
    };
    for (NotifierBase *n : watched)
        connect(n, &NotifierBase::changed, this, &SettingsController::changed);
    connect(&container.read(appLocaleProvider), &NotifierBase::changed, this, &SettingsController::localeChanged);
}

bool SettingsController::signedIn() const
{
    return m_container.read(isSignedInProvider).state();
}

QString SettingsController::languageValue() const
{
    const QString name = appLanguageName(m_container.read(appLocaleProvider).state());
    return name.isEmpty() ? QStringLiteral("English") : name;
}

QString SettingsController::autoStopValue() const
{
    const int seconds = m_container.read(autoStopProvider).state();
    for (const auto &[key, value] : autoStopOptions())
        if (value == seconds)
            return AppTr::t(key);
    return AppTr::t(QStringLiteral("twoHours"));
}

QString SettingsController::summaryLanguageValue() const
{
    const auto name = m_container.read(summaryLanguageProvider).state();
    return name && !name->isEmpty() ? *name : AppTr::t(QStringLiteral("sameAsRecording"));
}

QString SettingsController::themeValue() const
{
    switch (m_container.read(themeModeProvider).state()) {
    case ThemeMode::light:
        return AppTr::t(QStringLiteral("lightMode"));
    case ThemeMode::dark:
        return AppTr::t(QStringLiteral("darkMode"));
    case ThemeMode::system:
        break;
    }
    return AppTr::t(QStringLiteral("systemTheme"));
}

QString SettingsController::consentValue() const
{
    const auto consent = m_container.read(cloudAiConsentProvider).state();
    if (!consent)
        return QStringLiteral("Ask");
    return *consent ? QStringLiteral("On") : QStringLiteral("Off");
}

QString SettingsController::apiKeyValue() const
{
    const auto &key = m_container.read(geminiApiKeyProvider).state();
    const bool own = key && *key != GeminiApiKeyNotifier::proxy;
    return AppTr::t(own ? QStringLiteral("apiKeySet") : QStringLiteral("apiKeyNotSet"));
}

QString SettingsController::backendValue() const
{
    switch (m_container.read(localLLMBackendProvider).state()) {
    case LocalLLMBackend::geminiNano:
        return AppTr::t(QStringLiteral("backendShortOnDevice"));
    case LocalLLMBackend::cloud:
        return AppTr::t(QStringLiteral("backendShortCloud"));
    case LocalLLMBackend::auto_:
        break;
    }
    return AppTr::t(QStringLiteral("backendShortAuto"));
}

QString SettingsController::cloudSyncValue() const
{
    return AppTr::t(m_container.read(cloudSyncEnabledProvider).state() ? QStringLiteral("on") : QStringLiteral("off"));
}

QString SettingsController::recordingReminderValue() const
{
    return AppTr::t(m_container.read(recordingReminderEnabledProvider).state() ? QStringLiteral("on")
                                                                               : QStringLiteral("off"));
}

QString SettingsController::syncReminderValue() const
{
    return AppTr::t(m_container.read(syncReminderEnabledProvider).state() ? QStringLiteral("on")
                                                                          : QStringLiteral("off"));
}

QCoro::Task<void> SettingsController::tapRecordingReminder()
{
    QPointer<SettingsController> self(this);
    auto asking = m_container.read(notificationServiceProvider).requestPermission();
    co_await std::move(asking);
    if (self)
        unawaited(m_container.read(recordingReminderEnabledProvider).toggle());
}

void SettingsController::tapSyncReminder()
{
    unawaited(m_container.read(syncReminderEnabledProvider).toggle());
}

LocalLLMController &SettingsController::localLLM()
{
    if (!m_localLLM)
        m_localLLM = new LocalLLMController(localLLMCollaborators(m_container), this);
    return *m_localLLM;
}

DownloadedModelsSheet::Models SettingsController::downloadedModels(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    DownloadedModelsSheet::Models models;
    models.sizeBytes = [c] { return c->read(whisperServiceProvider).modelSizeBytes(); };
    models.deleteModel = [c] { return deleteWhisperModel(c); };
    return models;
}

std::optional<bool> SettingsController::consentDecision() const
{
    return m_container.read(cloudAiConsentProvider).state();
}

std::function<QCoro::Task<void>(bool accepted)> SettingsController::consentStore() const
{
    // Looked up at the answer: a local wipe may rebuild the setting while the sheet is open.
    return [c = &m_container](bool accepted) { return c->read(cloudAiConsentProvider).set(accepted); };
}

QCoro::Task<void> SettingsController::tapConsent()
{
    auto &consent = m_container.read(cloudAiConsentProvider);
    QPointer<SettingsController> self(this);
    if (consent.state() == true) {
        auto storing = consent.set(false);
        co_await std::move(storing);
        if (self && m_ui.isShown())
            m_ui.showSnack(QStringLiteral("Cloud AI disabled"));
        co_return;
    }
    auto resetting = consent.reset();
    co_await std::move(resetting);
    if (self && m_ui.isShown()) {
        auto asking = m_ui.showConsentSheet();
        co_await std::move(asking);
    }
}

QCoro::Task<void> SettingsController::replayTutorial()
{
    QPointer<SettingsController> self(this);
    auto resetting = m_container.read(tutorialServiceProvider).resetAll();
    co_await std::move(resetting);
    if (!self || !m_ui.isShown())
        co_return;
    m_ui.showSnack(AppTr::t(QStringLiteral("tutorialReset")));
    m_ui.popToFirstPage();
}

QCoro::Task<void> SettingsController::openApiKeyDialog()
{
    QPointer<SettingsController> self(this);
    auto &keySource = m_container.read(geminiApiKeyProvider);
    const auto &key = keySource.state();
    const bool own = key && *key != GeminiApiKeyNotifier::proxy;
    // Tasks are named before they are awaited: GCC 12 mishandles temporaries inside a co_await.
    auto asking = m_ui.askApiKey(own ? *key : QString(), own);
    const SettingsUi::KeyAnswer answer = co_await std::move(asking);
    if (!self)
        co_return;
    switch (answer.action) {
    case SettingsUi::KeyAction::save: {
        // A blank field saves nothing and leaves a stored key in place.
        const QString trimmed = answer.text.trimmed();
        if (!trimmed.isEmpty())
            unawaited(keySource.setKey(trimmed));
        break;
    }
    case SettingsUi::KeyAction::remove:
        if (own)
            unawaited(keySource.clearKey());
        break;
    case SettingsUi::KeyAction::guide: {
        auto guide = openApiKeyGuide();
        co_await std::move(guide);
        break;
    }
    case SettingsUi::KeyAction::cancel:
    case SettingsUi::KeyAction::dismissed:
        break;
    }
}

QCoro::Task<void> SettingsController::openApiKeyGuide()
{
    QPointer<SettingsController> self(this);
    auto showing = m_ui.showApiKeyGuide();
    const bool setUp = co_await std::move(showing);
    if (self && setUp && m_ui.isShown()) {
        auto dialog = openApiKeyDialog();
        co_await std::move(dialog);
    }
}

QCoro::Task<void> SettingsController::openHelpFaq()
{
    QPointer<SettingsController> self(this);
    auto showing = m_ui.showHelpFaq();
    const bool keyCard = co_await std::move(showing);
    if (self && keyCard && m_ui.isShown()) {
        auto guide = openApiKeyGuide();
        co_await std::move(guide);
    }
}

QCoro::Task<void> SettingsController::openReportProblem()
{
    QPointer<SettingsController> self(this);
    if (!signedIn()) {
        auto asking = m_ui.askSignInToReport();
        const bool signIn = co_await std::move(asking);
        if (self && signIn && m_ui.isShown())
            m_ui.showAccountTab();
        co_return;
    }
    auto *report = new ProblemReportController(m_container.read(problemReportServiceProvider),
                                               m_container.read(authServiceProvider), m_ui, this);
    QPointer<ProblemReportController> alive(report);
    auto sheet = m_ui.showReportSheet(*report);
    co_await std::move(sheet);
    if (!alive)
        co_return;
    // A send still running finishes first: its confirmation is still due.
    if (report->isSending())
        connect(report, &ProblemReportController::sendFinished, report, &QObject::deleteLater);
    else
        report->deleteLater();
}

QUrl SettingsController::linkUrl(Link link)
{
    const Deployment &d = Deployment::get();
    switch (link) {
    case Link::contactSupport: {
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        url.setPath(d.supportEmail);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Norvelo Support"));
        url.setQuery(query);
        return url;
    }
    case Link::privacyPolicy:
        return QUrl(d.privacyUrl);
    case Link::termsOfService:
        return QUrl(d.termsUrl);
    case Link::accountDeletion:
        return QUrl(d.accountDeletionUrl);
    }
    return {};
}

void SettingsController::openLink(Link link)
{
    m_container.read(urlLauncherProvider).openUrl(linkUrl(link));
}

SettingBinding<QString> SettingsController::languageSetting()
{
    return appLocaleBinding(m_container);
}

SettingBinding<int> SettingsController::autoStopSetting()
{
    return autoStopBinding(m_container);
}

SettingBinding<std::optional<QString>> SettingsController::summaryLanguageSetting()
{
    return summaryLanguageBinding(m_container);
}

SettingBinding<ThemeMode> SettingsController::themeSetting()
{
    return themeModeBinding(m_container);
}

} // namespace norvel
