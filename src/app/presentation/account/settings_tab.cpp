/*
 * Builds the settings tab's widgets and acts as the SettingsUi that its SettingsController talks
 * to: the controller reads the providers and runs the taps, and the tab shows rows, sheets,
 * dialogs and snacks. Each row is a SettingsTile whose tap calls into the controller or a picker,
 * and whose title key is kept so retranslate can redo it. refresh sets each row's value text from
 * the controller, and runs again on the controller's changed signal and after retranslation. The
 * sheet and dialog methods wrap BottomSheet and ThemedDialog as coroutines that give back the
 * user's answer. Three callbacks (the cloud sync toggle, the notifications page and the account
 * tab) do nothing while unset.
 */
#include "presentation/account/settings_tab.h"

#include "config/settings_collaborators.h"
#include "core/l10n/app_tr.h"
#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/account/api_key_dialog.h"
#include "presentation/account/api_key_guide_sheet.h"
#include "presentation/account/help_faq_sheet.h"
#include "presentation/account/report_problem_sheet.h"
#include "presentation/account/settings_controller.h"
#include "presentation/account/settings_tile.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/quobrin_text.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/pickers/cloud_ai_consent_sheet.h"
#include "presentation/shared/pickers/downloaded_models_sheet.h"
#include "presentation/shared/pickers/local_llm_controller.h"
#include "presentation/shared/pickers/quick_pickers.h"
#include "presentation/shared/shell/page_navigator.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {

// The guide and the FAQ open at three quarters of the window and can be dragged between 40 % and maxExtent.
BottomSheetOptions draggableSheet(double maxExtent)
{
    BottomSheetOptions o;
    o.scrollControlled = true;
    o.initialExtent = 0.75;
    o.minExtent = 0.4;
    o.maxExtent = maxExtent;
    return o;
}

} // namespace

SettingsTab::SettingsTab(ProviderContainer &container, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsTab"));
    // The controller gets this tab as its SettingsUi and is the tab's child, so it is deleted with
    // the tab.
    m_controller = new SettingsController(settingsCollaborators(container), *this, this);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(8);

    // An empty slot for the cloud sync card, which is added later through setSyncCard; refresh
    // hides the slot while it holds no card.
    m_syncSlot = new QWidget(this);
    m_syncSlot->setObjectName(QStringLiteral("syncCardSlot"));
    auto *slotLayout = new QVBoxLayout(m_syncSlot);
    slotLayout->setContentsMargins(0, 0, 0, 8);
    col->addWidget(m_syncSlot);

    // Each header's key is recorded so retranslate can relabel it; its object name is the key plus
    // "Header".
    auto header = [&](const QString &key) {
        auto *l = SheetParts::plainLabel(AppTr::t(key), this);
        l->setObjectName(key + QStringLiteral("Header"));
        QFont f = l->font();
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        l->setFont(f);
        SheetParts::setTextRole(l, &EchoColors::textTertiary);
        SheetParts::alignLeading(l); // over the rows it heads, in every script
        l->setContentsMargins(4, 0, 0, 4);
        m_labels.append({l, key});
        col->addWidget(l);
    };

    QPointer<SettingsTab> self(this);
    // Taps that need only the controller capture its pointer. The controller is the tab's child
    // and each connection is bound to the tab, so the pointer is live whenever a tap runs.
    SettingsController *ctl = m_controller;
    header(QStringLiteral("settings"));
    // Row object names are the keys that refresh and row() use to look rows up; renaming one here
    // means renaming it in refresh too.
    addRow(col, QStringLiteral("languageRow"), QStringLiteral("globe"), QStringLiteral("language"),
           [this] { unawaited(showLanguagePicker(this, m_controller->languageSetting())); });
    addRow(col, QStringLiteral("autoStopRow"), QStringLiteral("timer"), QStringLiteral("autoStopTimer"),
           [this] { unawaited(showAutoStopPicker(this, m_controller->autoStopSetting())); });
    addRow(col, QStringLiteral("summaryLanguageRow"), QStringLiteral("translate"), QStringLiteral("summaryLanguage"),
           [this] { unawaited(showSummaryLanguagePicker(this, m_controller->summaryLanguageSetting())); });
    addRow(col, QStringLiteral("themeRow"), QStringLiteral("brightness_auto"), QStringLiteral("theme"),
           [this] { unawaited(showThemePicker(this, m_controller->themeSetting())); });
    addRow(col, QStringLiteral("consentRow"), QStringLiteral("cloud_sync"), QStringLiteral("usageGroupOurGemini"),
           [ctl] { unawaited(ctl->tapConsent()); });
    addRow(col, QStringLiteral("apiKeyRow"), QStringLiteral("robot"), QStringLiteral("geminiApiKeyLabel"),
           [ctl] { unawaited(ctl->openApiKeyDialog()); });
    addRow(col, QStringLiteral("backendRow"), QStringLiteral("bolt"), QStringLiteral("aiBackend"),
           [this] { unawaited(m_controller->localLLM().showPicker(this)); });
    addRow(col, QStringLiteral("modelsRow"), QStringLiteral("chip"), QStringLiteral("manageDownloadedModels"),
           [this] { unawaited(DownloadedModelsSheet::show(this, m_controller->downloadedModels())); });
    addRow(col, QStringLiteral("cloudSyncRow"), QStringLiteral("cloud"), QStringLiteral("cloudSync"), [this] {
        if (m_toggleCloudSync)
            m_toggleCloudSync();
    });
    addRow(col, QStringLiteral("notificationsRow"), QStringLiteral("megaphone"), QStringLiteral("notificationsTitle"),
           [this] {
               if (m_openNotifications)
                   m_openNotifications();
           });
    addRow(col, QStringLiteral("recordingReminderRow"), QStringLiteral("bell"), QStringLiteral("recordingReminder"),
           [ctl] { unawaited(ctl->tapRecordingReminder()); });
    addRow(col, QStringLiteral("syncReminderRow"), QStringLiteral("refresh"), QStringLiteral("syncReminder"),
           [ctl] { ctl->tapSyncReminder(); });
    addRow(col, QStringLiteral("replayTutorialRow"), QStringLiteral("school"), QStringLiteral("replayTutorial"),
           [ctl] { unawaited(ctl->replayTutorial()); });
    col->addSpacing(20);
    header(QStringLiteral("support"));
    addRow(col, QStringLiteral("helpFaqRow"), QStringLiteral("help"), QStringLiteral("helpFaq"),
           [ctl] { unawaited(ctl->openHelpFaq()); });
    addRow(col, QStringLiteral("reportProblemRow"), QStringLiteral("bug"), QStringLiteral("reportProblem"),
           [ctl] { unawaited(ctl->openReportProblem()); });
    addRow(col, QStringLiteral("contactSupportRow"), QStringLiteral("mail"), QStringLiteral("contactSupport"),
           [ctl] { ctl->openLink(SettingsController::Link::contactSupport); });
    addRow(col, QStringLiteral("privacyRow"), QStringLiteral("shield"), QStringLiteral("privacyPolicy"),
           [ctl] { ctl->openLink(SettingsController::Link::privacyPolicy); });
    addRow(col, QStringLiteral("termsRow"), QStringLiteral("document"), QStringLiteral("termsOfService"),
           [ctl] { ctl->openLink(SettingsController::Link::termsOfService); });

    col->addSpacing(24);
    auto *maker = new QuObRiNText(QStringLiteral("Powered by "), 10, 1.0, this);
    maker->setAlignment(Qt::AlignHCenter);
    col->addWidget(maker);
    // The version text is the NORVEL_VERSION build macro with a "v" in front.
    auto *version = new QLabel(QStringLiteral("v") + QStringLiteral(NORVEL_VERSION), this);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setAlignment(Qt::AlignHCenter);
    QFont vf = version->font();
    vf.setPixelSize(11);
    version->setFont(vf);
    // Small print still has to be read: a role that keeps 4.5:1 on the page in both themes.
    SheetParts::setTextRole(version, &EchoColors::textTertiary);
    col->addWidget(version);
    auto *deletion = new QPushButton(AppTr::t(QStringLiteral("requestAccountDeletion")), this);
    deletion->setObjectName(QStringLiteral("accountDeletionLink"));
    deletion->setFlat(true);
    deletion->setCursor(Qt::PointingHandCursor);
    followTheme(deletion, [deletion] {
        deletion->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:%1;font-size:13px;"
                                               "text-decoration:underline;}")
                                    .arg(colors().textTertiary.name()));
    });
    connect(deletion, &QPushButton::clicked, this, [ctl] { ctl->openLink(SettingsController::Link::accountDeletion); });
    col->addWidget(deletion, 0, Qt::AlignHCenter);
    col->addStretch();

    connect(m_controller, &SettingsController::changed, this, &SettingsTab::refresh);
    // The deletion link is in neither title list, so it is relabelled here by hand after
    // retranslate.
    connect(m_controller, &SettingsController::localeChanged, this, [this, deletion] {
        retranslate();
        deletion->setText(AppTr::t(QStringLiteral("requestAccountDeletion")));
    });
    refresh();
}

SettingsTab::~SettingsTab() = default;

SettingsTile *SettingsTab::addRow(QVBoxLayout *col, const QString &name, const QString &icon, const QString &titleKey,
                                  std::function<void()> tap)
{
    auto *tile = new SettingsTile(icon, this);
    tile->setObjectName(name);
    tile->setTitle(AppTr::t(titleKey));
    // The tap runs in the tab's context, so the connection ends when the tab is deleted.
    connect(tile, &QAbstractButton::clicked, this, std::move(tap));
    m_titled.append({tile, titleKey});
    col->addWidget(tile);
    return tile;
}

SettingsTile *SettingsTab::row(const QString &objectName) const
{
    // Looks the row up by object name among all descendants; a name that was never given yields
    // nullptr.
    return findChild<SettingsTile *>(objectName);
}

void SettingsTab::setSyncCard(QWidget *card)
{
    // Cards are appended to the slot, and refresh runs so the slot appears at once when the user
    // is signed in.
    m_syncSlot->layout()->addWidget(card);
    refresh();
}

void SettingsTab::retranslate()
{
    for (const auto &[tile, key] : m_titled)
        tile->setTitle(AppTr::t(key));
    for (const auto &[label, key] : m_labels)
        label->setText(AppTr::t(key));
    // Values include translated words such as on and off, so they are redone as well.
    refresh();
}

void SettingsTab::refresh()
{
    const SettingsController &c = *m_controller;
    const bool signedIn = c.signedIn();
    // The sync card shows only when the user is signed in and a card has been placed; signed in
    // with an empty slot, it stays hidden.
    m_syncSlot->setVisible(signedIn && m_syncSlot->layout()->count() > 0);
    // When signed out, the cloud sync row is hidden along with the card.
    row(QStringLiteral("cloudSyncRow"))->setVisible(signedIn);
    row(QStringLiteral("languageRow"))->setValue(c.languageValue());
    row(QStringLiteral("autoStopRow"))->setValue(c.autoStopValue());
    row(QStringLiteral("summaryLanguageRow"))->setValue(c.summaryLanguageValue());
    row(QStringLiteral("themeRow"))->setValue(c.themeValue());
    row(QStringLiteral("consentRow"))->setValue(c.consentValue());
    row(QStringLiteral("apiKeyRow"))->setValue(c.apiKeyValue());
    row(QStringLiteral("backendRow"))->setValue(c.backendValue());
    // The models row always shows the same word; it has no state to display.
    row(QStringLiteral("modelsRow"))->setValue(AppTr::t(QStringLiteral("manage")));
    row(QStringLiteral("cloudSyncRow"))->setValue(c.cloudSyncValue());
    row(QStringLiteral("recordingReminderRow"))->setValue(c.recordingReminderValue());
    row(QStringLiteral("syncReminderRow"))->setValue(c.syncReminderValue());
}

bool SettingsTab::isShown() const
{
    // The More tab keeps this tab alive under pushed pages; it counts as shown while its window is.
    return window()->isVisible();
}

void SettingsTab::showSnack(const QString &text)
{
    SnackBar::show(this, text);
}

void SettingsTab::popToFirstPage()
{
    // Each page is asked, as Escape asks it: a page holding unsaved text stays and asks first.
    if (auto *nav = PageNavigator::of(this))
        while (nav->requestPop()) { }
}

QCoro::Task<void> SettingsTab::showConsentSheet()
{
    // The sheet gets the decision as it stands now together with the store function, so a choice
    // made there goes straight to the provider.
    auto shown = CloudAiConsentSheet::showIfNeeded(this, m_controller->consentDecision(), m_controller->consentStore());
    co_await std::move(shown);
}

QCoro::Task<SettingsUi::KeyAnswer> SettingsTab::askApiKey(QString initialKey, bool canRemove)
{
    // The dialog is a child of the tab, and the QPointer lets the end check whether it was already
    // deleted during the wait.
    QPointer<ApiKeyDialog> dialog = new ApiKeyDialog(this, initialKey, canRemove);
    // The parameter lives in the coroutine frame for the whole wait; clearing it leaves the key
    // only with the dialog.
    initialKey.clear();
    auto asking = dialog->ask();
    // The answer carries the chosen action and the text that was typed.
    const KeyAnswer answer = co_await std::move(asking);
    if (dialog)
        dialog->deleteLater();
    co_return answer;
}

QCoro::Task<bool> SettingsTab::showApiKeyGuide()
{
    // Any result that is not a true value, an invalid QVariant included, reads as false, so only
    // an explicit true leads on to the key dialog.
    auto shown = BottomSheet::show(this, new ApiKeyGuideSheet, draggableSheet(0.9));
    const QVariant result = co_await std::move(shown);
    co_return result.toBool();
}

QCoro::Task<bool> SettingsTab::showHelpFaq()
{
    // The FAQ can be dragged a little higher than the guide, up to 92 % of the window.
    auto shown = BottomSheet::show(this, new HelpFaqSheet, draggableSheet(0.92));
    const QVariant result = co_await std::move(shown);
    co_return result.toBool();
}

QCoro::Task<bool> SettingsTab::askSignInToReport()
{
    QPointer<ThemedDialog> d = new ThemedDialog(this);
    d->setObjectName(QStringLiteral("SignInToReportDialog"));
    d->setIcon(QStringLiteral("people"), QColor::fromRgba(AppColors::secondary));
    d->setTitle(AppTr::t(QStringLiteral("signInToReport")));
    d->setMessage(AppTr::t(QStringLiteral("signInToReportHint")));
    d->addAction(AppTr::t(QStringLiteral("cancel")), false);
    // The sign-in action is the one added with true; cancel carries false.
    d->addAction(AppTr::t(QStringLiteral("signIn")), true, QColor::fromRgba(AppColors::secondary));
    auto running = d->run();
    const auto r = co_await std::move(running);
    if (d)
        d->deleteLater();
    // An empty result and a false one both mean no, so only the sign-in button leads to the
    // account tab.
    co_return r && r->toBool();
}

void SettingsTab::showAccountTab()
{
    // Empty until set; a call then does nothing.
    if (m_showAccountTab)
        m_showAccountTab();
}

QCoro::Task<void> SettingsTab::showReportSheet(ProblemReportController &report)
{
    // Unlike the guide and the FAQ, this sheet gets no drag extents, only scroll control.
    BottomSheetOptions o;
    o.scrollControlled = true;
    auto shown = BottomSheet::show(this, new ReportProblemSheet(report), o);
    // The sheet's result is dropped; the caller only waits for the sheet to close.
    co_await std::move(shown);
}

void SettingsTab::closeReportSheet(ProblemReportController &report)
{
    // Every bottom sheet in the window is searched, since the report sheet is not kept in a field.
    for (auto *sheet : window()->findChildren<BottomSheet *>()) {
        auto *content = qobject_cast<ReportProblemSheet *>(sheet->content());
        // Sheets are matched by controller address, so only this report's sheet closes. A sheet
        // already closing is left alone, so close is never asked of it twice.
        if (content && &content->report() == &report && !sheet->isClosing())
            sheet->close();
    }
}

} // namespace norvel
