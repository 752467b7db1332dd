/*
 * Turns the providers in SettingsCollaborators into row value texts and row taps, and leaves all
 * widgets to a SettingsUi. Values are read from each provider's current state on every call. The
 * providers' watch and the locale's change become the changed and localeChanged signals, which
 * tell the UI to read them again. Taps are coroutines that open UI steps through SettingsUi; after
 * each await they check that the controller is still alive, and usually that the UI is still
 * shown, before acting. The help sheet, the AI key guide and the AI key dialog can lead into one
 * another, and each problem report gets its own short-lived controller.
 */
#include "presentation/account/settings_controller.h"

#include "config/auth_providers.h"
#include "config/auto_stop_notifier.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/cloud_sync_enabled_notifier.h"
#include "config/gemini_api_key_notifier.h"
#include "config/local_llm_backend_notifier.h"
#include "config/recording_reminder_notifier.h"
#include "config/summary_language_notifier.h"
#include "config/sync_reminder_notifier.h"
#include "config/theme_mode_notifier.h"
#include "core/l10n/app_language_names.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/utils/auto_stop_options.h"
#include "core/utils/deployment.h"
#include "core/utils/unawaited.h"
#include "core/utils/url_launcher.h"
#include "presentation/account/problem_report_controller.h"
#include "presentation/account/settings_ui.h"
#include "presentation/shared/pickers/local_llm_controller.h"
#include "services/notification_service.h"
#include "services/tutorial_service.h"

#include <QPointer>
#include <QUrlQuery>

namespace norvel {

SettingsController::SettingsController(SettingsCollaborators with, SettingsUi &ui, QObject *parent)
    : QObject(parent), m_with(std::move(with)), m_ui(ui)
{
    // The local wipe rebuilds the reminder switches: the watch follows the new ones.
    m_with.watch(this, [this] { Q_EMIT changed(); });
    // Locale changes get their own signal because the UI must redo its titles, not only the row
    // values.
    connect(&m_with.locale(), &NotifierBase::changed, this, &SettingsController::localeChanged);
}

bool SettingsController::signedIn() const
{
    return m_with.signedIn().state();
}

QString SettingsController::languageValue() const
{
    const QString name = appLanguageName(m_with.locale().state());
    return name.isEmpty() ? QStringLiteral("English") : name;
}

QString SettingsController::autoStopValue() const
{
    const int seconds = m_with.autoStop().state();
    // The stored seconds are matched exactly against the offered options. A value that matches no
    // option falls through to the two-hour label.
    for (const auto &[key, value] : autoStopOptions())
        if (value == seconds)
            return AppTr::t(key);
    return AppTr::t(QStringLiteral("twoHours"));
}

QString SettingsController::summaryLanguageValue() const
{
    const auto name = m_with.summaryLanguage().state();
    // No stored language and an empty one both mean the summary follows the recording.
    return name && !name->isEmpty() ? *name : AppTr::t(QStringLiteral("sameAsRecording"));
}

QString SettingsController::themeValue() const
{
    switch (m_with.theme().state()) {
    case ThemeMode::light:
        return AppTr::t(QStringLiteral("lightMode"));
    case ThemeMode::dark:
        return AppTr::t(QStringLiteral("darkMode"));
    // The system mode, and any value outside the enum, end at the system label after the switch.
    case ThemeMode::system:
        break;
    }
    return AppTr::t(QStringLiteral("systemTheme"));
}

QString SettingsController::consentValue() const
{
    const auto consent = m_with.consent().state();
    // No stored decision yet reads as "Ask".
    if (!consent)
        return QStringLiteral("Ask");
    return *consent ? QStringLiteral("On") : QStringLiteral("Off");
}

QString SettingsController::apiKeyValue() const
{
    const auto &key = m_with.apiKey().state();
    // The proxy value stands for the shared cloud function rather than a user's key, so it counts
    // as no own key.
    const bool own = key && *key != GeminiApiKeyNotifier::proxy;
    return AppTr::t(own ? QStringLiteral("apiKeySet") : QStringLiteral("apiKeyNotSet"));
}

QString SettingsController::backendValue() const
{
    switch (m_with.backend().state()) {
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
    return AppTr::t(m_with.cloudSyncEnabled().state() ? QStringLiteral("on") : QStringLiteral("off"));
}

QString SettingsController::recordingReminderValue() const
{
    return AppTr::t(m_with.recordingReminder().state() ? QStringLiteral("on") : QStringLiteral("off"));
}

QString SettingsController::syncReminderValue() const
{
    return AppTr::t(m_with.syncReminder().state() ? QStringLiteral("on") : QStringLiteral("off"));
}

QCoro::Task<void> SettingsController::tapRecordingReminder()
{
    QPointer<SettingsController> self(this);
    auto asking = m_with.notifications().requestPermission();
    co_await std::move(asking);
    // The switch toggles whatever the permission answer was; only the controller's survival is
    // checked.
    if (self)
        unawaited(m_with.recordingReminder().toggle());
}

void SettingsController::tapSyncReminder()
{
    unawaited(m_with.syncReminder().toggle());
}

LocalLLMController &SettingsController::localLLM()
{
    // Created on first use and parented to this controller, so it lives exactly as long as the
    // controller.
    if (!m_localLLM)
        m_localLLM = new LocalLLMController(m_with.localLLM, this);
    return *m_localLLM;
}

DownloadedModelsSheet::Models SettingsController::downloadedModels() const
{
    return {m_with.whisperModelBytes, m_with.deleteWhisperModel};
}

std::optional<bool> SettingsController::consentDecision() const
{
    return m_with.consent().state();
}

std::function<QCoro::Task<void>(bool accepted)> SettingsController::consentStore() const
{
    return m_with.storeConsent;
}

QCoro::Task<void> SettingsController::tapConsent()
{
    auto &consent = m_with.consent();
    QPointer<SettingsController> self(this);
    // Only a stored true counts as on; false and undecided both take the second path.
    if (consent.state() == true) {
        // Switching off needs no sheet: the decision is stored and a snack confirms it.
        auto storing = consent.set(false);
        co_await std::move(storing);
        if (self && m_ui.isShown())
            m_ui.showSnack(QStringLiteral("Cloud AI disabled"));
        co_return;
    }
    // The decision is cleared to undecided before the sheet is offered, and the sheet reads that
    // cleared state through consentDecision.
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
    auto resetting = m_with.tutorial().resetAll();
    co_await std::move(resetting);
    if (!self || !m_ui.isShown())
        co_return;
    m_ui.showSnack(AppTr::t(QStringLiteral("tutorialReset")));
    m_ui.popToFirstPage();
}

QCoro::Task<void> SettingsController::openApiKeyDialog()
{
    QPointer<SettingsController> self(this);
    auto &keySource = m_with.apiKey();
    const auto &key = keySource.state();
    // Uses the same test as apiKeyValue. The proxy is never put into the dialog's field, and
    // removal is offered only for an own key.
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
        // Remove without an own key clears nothing, so the proxy setting stays as it is.
        if (own)
            unawaited(keySource.clearKey());
        break;
    case SettingsUi::KeyAction::guide: {
        // The guide may reopen this dialog when the user chooses to set a key there, so the two
        // can alternate until the user leaves one of them.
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
    // A guide closed with true leads back to the key dialog, but only while the tab is still
    // shown.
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
    // A true result from the FAQ leads into the guide, and from there possibly into the key
    // dialog.
    if (self && keyCard && m_ui.isShown()) {
        auto guide = openApiKeyGuide();
        co_await std::move(guide);
    }
}

QCoro::Task<void> SettingsController::openReportProblem()
{
    QPointer<SettingsController> self(this);
    // Reports need an account. A signed-out user is offered sign-in, and a yes switches to the
    // account tab without opening any sheet.
    if (!signedIn()) {
        auto asking = m_ui.askSignInToReport();
        const bool signIn = co_await std::move(asking);
        if (self && signIn && m_ui.isShown())
            m_ui.showAccountTab();
        co_return;
    }
    // Parented to this controller, so it goes with it; the QPointer detects that across the await.
    auto *report = new ProblemReportController(m_with.problemReports(), m_with.auth(), m_ui, this);
    QPointer<ProblemReportController> alive(report);
    auto sheet = m_ui.showReportSheet(*report);
    // Resumes when the sheet closes, whether the user dismissed it or a successful send closed it.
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
        // Produces a mailto URL with the support address as its path and a fixed subject as its
        // only query item.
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
    // Reached only for a value outside the enum, and gives an empty URL.
    return {};
}

void SettingsController::openLink(Link link)
{
    m_with.urlLauncher().openUrl(linkUrl(link));
}

SettingBinding<QString> SettingsController::languageSetting()
{
    // These bindings come straight from the collaborators; this class adds nothing to them.
    return m_with.languageSetting();
}

SettingBinding<int> SettingsController::autoStopSetting()
{
    return m_with.autoStopSetting();
}

SettingBinding<std::optional<QString>> SettingsController::summaryLanguageSetting()
{
    return m_with.summaryLanguageSetting();
}

SettingBinding<ThemeMode> SettingsController::themeSetting()
{
    return m_with.themeSetting();
}

} // namespace norvel
