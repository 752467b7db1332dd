/*
 * Builds the More tab's account page: a two-button segment bar over a stacked widget with the
 * account tab on page 0 and settings on page 1. The settings page puts the sync card and storage
 * meter above SettingsTab. The screen owns an AccountController and serves as its AccountUi,
 * answering the controller's questions with sheets, dialogs and snacks. It also serves the wipe
 * guard as AccountChangeUi from construction until destruction. The controller's sync signals and
 * the locale and theme changes redraw the tab buttons and the sync widgets.
 */
#include "presentation/account/account_screen.h"

#include "config/account_collaborators.h"
#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/account/account_controller.h"
#include "presentation/account/account_tab.h"
#include "presentation/account/cloud_storage_meter.h"
#include "presentation/account/cloud_sync_card.h"
#include "presentation/account/email_sign_in_dialog.h"
#include "presentation/account/settings_tab.h"
#include "presentation/account/sign_in_sheet.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/responsive_body.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/notices/notifications_screen.h"
#include "presentation/shared/shell/page_navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace norvel {

namespace {

// Background auto-fill is turned off so the content does not fill its own background over the
// screen's painted one.
QScrollArea *scroller(QWidget *content, QWidget *parent)
{
    auto *scroll = SheetParts::rowScroller(parent);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// The amber box that names, each kind with its own count, the notes a wipe would erase that the cloud
// does not hold: live ones (liveKey) and those in the trash (trashKey).
QString atRiskText(const QString &liveKey, int live, const QString &trashKey, int trashed)
{
    // Only kinds with a nonzero count get a line: live 3 and trashed 0 give a single line, and
    // both 0 give an empty string.
    QStringList warnings;
    if (live > 0)
        warnings << AppTr::t(liveKey, {{QStringLiteral("count"), QString::number(live)}});
    if (trashed > 0)
        warnings << AppTr::t(trashKey, {{QStringLiteral("count"), QString::number(trashed)}});
    return warnings.join(QLatin1Char('\n'));
}

QLabel *atRiskWarning(const QString &text)
{
    auto *box = new QLabel(text);
    box->setObjectName(QStringLiteral("atRiskWarning"));
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    // An amber tint at 12% opacity behind amber text, shown as plain text with wrapping.
    box->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 8px; }")
                           .arg(AppColors::cssRgba(AppColors::amber500, 0.12), AppColors::css(AppColors::amber500)));
    return box;
}
} // namespace

// The controller is a child of the screen and is deleted with it; it calls back into this screen
// through the AccountUi reference.
AccountScreen::AccountScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent),
      m_container(container),
      m_controller(new AccountController(accountCollaborators(container), *this, this))
{
    setObjectName(QStringLiteral("AccountScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    // ResponsiveBody holds the column the rest of the layout fills.
    outer->addWidget(new ResponsiveBody(column, this));
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(16, 12, 16, 0);
    v->setSpacing(12);

    auto *bar = new QWidget(column);
    bar->setObjectName(QStringLiteral("segmentBar"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 4, 4, 4);
    h->setSpacing(4);
    m_billingButton = new QPushButton(bar);
    m_settingsButton = new QPushButton(bar);
    // Each button gets stretch 1, so the two share the bar's width equally.
    for (QPushButton *b : {m_billingButton, m_settingsButton}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(38);
        b->setIconSize(QSize(18, 18));
        h->addWidget(b, 1);
    }
    m_billingButton->setObjectName(QStringLiteral("billingTab"));
    m_settingsButton->setObjectName(QStringLiteral("settingsTab"));
    // Index 0 is the billing button, which shows the account page; index 1 is settings.
    connect(m_billingButton, &QPushButton::clicked, this, [this] { selectTab(0); });
    connect(m_settingsButton, &QPushButton::clicked, this, [this] { selectTab(1); });
    v->addWidget(bar);

    m_pages = new QStackedWidget(column);
    // The tab is created without a parent, and setting it as the scroll area's widget gives it
    // one.
    m_account = new AccountTab(*m_controller, nullptr);
    m_pages->addWidget(scroller(m_account, m_pages));
    auto *settings = new QWidget;
    auto *sv = new QVBoxLayout(settings);
    sv->setContentsMargins(0, 8, 0, 16);
    sv->setSpacing(12);
    m_syncBox = new QWidget(settings);
    auto *syncV = new QVBoxLayout(m_syncBox);
    syncV->setContentsMargins(0, 0, 0, 0);
    syncV->setSpacing(12);
    m_syncCard = new CloudSyncCard(m_syncBox);
    m_meter = new CloudStorageMeter(m_syncBox);
    syncV->addWidget(m_syncCard);
    syncV->addWidget(m_meter);
    sv->addWidget(m_syncBox);
    auto *settingsTab = new SettingsTab(container, settings);
    // The settings page uses the same toggle path as the sync card, so both show the same snack.
    settingsTab->setToggleCloudSync([this] { unawaited(m_controller->toggleCloudSync()); });
    // The notifications page goes on this screen's navigator, given the container.
    settingsTab->setOpenNotifications([this] { NotificationsScreen::push(this, m_container); });
    settingsTab->setShowAccountTab([this] { selectTab(0); });
    sv->addWidget(settingsTab);
    sv->addStretch(1);
    m_pages->addWidget(scroller(settings, m_pages));
    v->addWidget(m_pages, 1);

    // The count is the sign-out's: the previous account's notes not yet in the cloud.
    m_controller->askBeforeAccountChange(this);

    // Sign-in and sign-out run unawaited; their results come back as snacks and signals.
    connect(m_account, &AccountTab::signInRequested, this, [this] { unawaited(m_controller->signIn()); });
    connect(m_account, &AccountTab::signOutRequested, this, [this] { unawaited(m_controller->confirmSignOut()); });
    // Both sync buttons end at requestSync, which ignores taps while a sync runs.
    connect(m_account, &AccountTab::syncRequested, m_controller, &AccountController::requestSync);
    connect(m_syncCard, &CloudSyncCard::syncRequested, m_controller, &AccountController::requestSync);
    connect(m_syncCard, &CloudSyncCard::toggleRequested, this, [this] { unawaited(m_controller->toggleCloudSync()); });
    // The tab's busy state follows the controller's flag, which also holds while the wipe runs.
    connect(m_controller, &AccountController::signingOutChanged, this,
            [this] { m_account->setSigningOut(m_controller->signingOut()); });

    // watchSync is started before its signal is connected; the direct refresh calls at the end
    // cover the state as it already is.
    m_controller->watchSync();
    connect(m_controller, &AccountController::syncChanged, this, &AccountScreen::refreshSync);
    connect(m_controller, &AccountController::localeChanged, this, [this] {
        refreshTabs();
        refreshSync();
    });
    // A theme change also repaints, since paintEvent reads the background color.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] {
        refreshTabs();
        refreshSync();
        update();
    });
    // The first styling and sync state, before any signal has fired.
    refreshTabs();
    refreshSync();
}

AccountScreen::~AccountScreen()
{
    // After this call the guard no longer asks this screen about account changes.
    m_controller->stopAskingBeforeAccountChange(this);
}

void AccountScreen::selectTab(int index)
{
    // Re-selecting the current tab or an index outside 0 and 1 changes nothing.
    if (index == m_selected || index < 0 || index > 1)
        return;
    m_selected = index;
    refreshTabs();
}

void AccountScreen::refreshTabs()
{
    // Every call rebuilds text, icons and style sheets from the current colors and language, which
    // is why locale and theme changes only need to call it.
    const EchoColors &c = colors();
    m_pages->setCurrentIndex(m_selected);
    const auto style = [&](QPushButton *b, bool selected, const QString &icon, const QString &key) {
        b->setText(AppTr::t(key));
        // A selected button gets a white icon on its filled background; the other gets the
        // tertiary text color.
        b->setIcon(AppIcons::icon(icon, selected ? QColor::fromRgba(AppColors::white) : c.textTertiary, 18));
        b->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                                   "border-radius: 10px; font-size: 14px; font-weight: 600; }")
                                        .arg(AppColors::css(AppColors::secondary), AppColors::css(AppColors::white))
                                  : QStringLiteral("QPushButton { background: transparent; color: %1; border: none; "
                                                   "border-radius: 10px; font-size: 14px; }")
                                        .arg(c.textTertiary.name()));
    };
    style(m_billingButton, m_selected == 0, QStringLiteral("receipt"), QStringLiteral("billing"));
    style(m_settingsButton, m_selected == 1, QStringLiteral("tune"), QStringLiteral("settings"));
    // The bar is both buttons' parent, so styling it through the billing button reaches the shared
    // segment background.
    if (QWidget *bar = m_billingButton->parentWidget())
        bar->setStyleSheet(QStringLiteral("#segmentBar { background: %1; border: 1px solid %2; border-radius: 14px; }")
                               .arg(c.surface.name(), c.border.name()));
}

void AccountScreen::refreshSync()
{
    // The card and meter are hidden when signed out but are still filled, so they are current as
    // soon as they show.
    m_syncBox->setVisible(m_controller->signedIn());
    m_meter->setBytes(m_controller->cloudBytes());
    m_syncCard->setState(m_controller->syncState(), m_controller->lastSync(), m_controller->cloudSyncEnabled(),
                         m_controller->syncMessage());
}

QCoro::Task<std::optional<AccountUi::SignInWay>> AccountScreen::chooseSignInWay(SignInOffer offer)
{
    return SignInSheet::choose(this, offer);
}

QCoro::Task<void> AccountScreen::runEmailSignIn(EmailSubmit submit)
{
    return EmailSignInDialog::runSignIn(this, std::move(submit));
}

QCoro::Task<bool> AccountScreen::confirmSignOut(int notesAtRisk, int trashedAtRisk, bool keptAsideCopies)
{
    auto *dialog = new ThemedDialog(this);
    dialog->setObjectName(QStringLiteral("signOutDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(AppTr::t(QStringLiteral("signOut")));
    // The amber warning appears when any count is nonzero or kept-aside copies exist; otherwise a
    // plain logout icon stands alone.
    if (notesAtRisk > 0 || trashedAtRisk > 0 || keptAsideCopies) {
        dialog->setIcon(QStringLiteral("warning"), QColor::fromRgba(AppColors::amber500));
        QString warning = atRiskText(QStringLiteral("signOutUnsyncedWarning"), notesAtRisk,
                                     QStringLiteral("signOutTrashUnsyncedWarning"), trashedAtRisk);
        // The newline goes in only after existing text: with both counts at 0 and kept-aside
        // copies present, the box holds just the kept-aside line.
        if (keptAsideCopies)
            warning += (warning.isEmpty() ? QString() : QStringLiteral("\n"))
                + AppTr::t(QStringLiteral("signOutKeptAsideWarning"));
        dialog->setBodyWidget(atRiskWarning(warning));
    } else {
        dialog->setIcon(QStringLiteral("logout"), QColor::fromRgba(AppColors::error));
    }
    dialog->setMessage(AppTr::t(QStringLiteral("signOutWipeNotice")));
    dialog->addAction(AppTr::t(QStringLiteral("cancel")), false);
    dialog->addAction(AppTr::t(QStringLiteral("signOut")), true, QColor::fromRgba(AppColors::error));
    const std::optional<QVariant> answer = co_await dialog->run();
    // Only the sign-out button's true answers yes; cancel gives false, and closing the dialog
    // gives no value, which also counts as false.
    co_return answer && answer->toBool();
}

namespace {
// The counts, the copies kept aside and the notes' titles, each title on a line of its own.
QString atRiskLines(const QString &liveKey, const QString &trashKey, const AccountChangeUi::AtRisk &atRisk)
{
    // With 7 titles, 5 bullets are listed and then "• …"; 5 or fewer titles are all listed.
    QStringList lines;
    // No keys: the counts are told another way.
    if (const QString text
        = liveKey.isEmpty() ? QString() : atRiskText(liveKey, atRisk.notes, trashKey, atRisk.trashed);
        !text.isEmpty())
        lines << text;
    // The kept-aside line follows the counts and comes before the titles.
    if (atRisk.keptAside)
        lines << AppTr::t(QStringLiteral("accountChangeKeptAsideWarning"));
    constexpr int kShownTitles = 5;
    for (int i = 0; i < atRisk.titles.size() && i < kShownTitles; ++i) {
        // A blank or space-only title is shown as the untitled-meeting text.
        const QString title = atRisk.titles.at(i).trimmed();
        // A title reads in its own direction, whatever the language around it.
        lines << QStringLiteral("• ")
                + bidiIsolate(title.isEmpty() ? AppTr::t(QStringLiteral("untitledMeeting")) : title);
    }
    if (atRisk.titles.size() > kShownTitles)
        lines << QStringLiteral("• …");
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QCoro::Task<bool> AccountScreen::confirmAccountChange(AtRisk atRisk)
{
    // Built outside the co_await: GCC 12 mishandles braced lists inside a co_await expression.
    const QString warning = atRiskLines(QStringLiteral("accountChangeUnsyncedWarning"),
                                        QStringLiteral("accountChangeTrashUnsyncedWarning"), atRisk);
    QList<std::pair<QString, QVariant>> keeps;
    // Keeping answers false; the result is true only when the answer converts to true, and closing
    // the dialog gives false.
    keeps.append({AppTr::t(QStringLiteral("accountChangeKeep")), false});
    const std::optional<QVariant> answer = co_await askBeforeErasingNotes(
        QStringLiteral("accountChangeDialog"), AppTr::t(QStringLiteral("accountChangeTitle")), warning,
        AppTr::t(QStringLiteral("accountChangeKeepNotice")), keeps);
    co_return answer && answer->toBool();
}

QCoro::Task<AccountChangeUi::Claim> AccountScreen::claimNotes(AtRisk atRisk)
{
    // Live and trashed notes are summed into a single count: 2 live and 1 trashed read as 3.
    const int count = atRisk.notes + atRisk.trashed;
    QString warning;
    if (count > 0)
        warning
            = AppTr::t(QStringLiteral("accountUnclaimedWarning"), {{QStringLiteral("count"), QString::number(count)}});
    // With empty keys, atRiskLines leaves out the per-kind counts and adds only the kept-aside
    // line and the titles.
    const QString rest = atRiskLines({}, {}, atRisk);
    if (!rest.isEmpty())
        warning += (warning.isEmpty() ? QString() : QStringLiteral("\n")) + rest;
    QList<std::pair<QString, QVariant>> keeps;
    keeps.append({AppTr::t(QStringLiteral("accountUnclaimedNotMine")), int(Claim::notMine)});
    keeps.append({AppTr::t(QStringLiteral("accountUnclaimedKeep")), int(Claim::mine)});
    // The erase button returns Claim::erase; the two keep buttons return notMine and mine, each
    // stored as an int.
    const std::optional<QVariant> answer = co_await askBeforeErasingNotes(
        QStringLiteral("unclaimedNotesDialog"), AppTr::t(QStringLiteral("accountUnclaimedTitle")), warning,
        AppTr::t(QStringLiteral("accountUnclaimedKeepNotice")), keeps, int(Claim::erase));
    // Closed without an answer: nothing is kept for this account, nothing erased.
    co_return answer ? Claim(answer->toInt()) : Claim::notMine;
}

QCoro::Task<std::optional<QVariant>> AccountScreen::askBeforeErasingNotes(QString name, QString title, QString warning,
                                                                          QString notice,
                                                                          QList<std::pair<QString, QVariant>> keeps,
                                                                          QVariant erase)
{
    // The dialog deletes itself on close, so the coroutine does not free it.
    auto *dialog = new ThemedDialog(this);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(title);
    dialog->setIcon(QStringLiteral("warning"), QColor::fromRgba(AppColors::amber500));
    dialog->setBodyWidget(atRiskWarning(warning));
    dialog->setMessage(notice);
    // The keep buttons come first, each returning its own value; erase comes last, in the error
    // color.
    for (const auto &[text, value] : keeps)
        dialog->addAction(text, value);
    dialog->addAction(AppTr::t(QStringLiteral("accountChangeErase")), erase, QColor::fromRgba(AppColors::error));
    // The raw answer is passed on, and callers read a missing value as the dialog having been
    // closed.
    co_return co_await dialog->run();
}

void AccountScreen::showSnack(const QString &text)
{
    SnackBar::show(this, text);
}

void AccountScreen::mousePressEvent(QMouseEvent *e)
{
    // A tap no control takes removes the keyboard focus.
    if (QWidget *w = focusWidget())
        w->clearFocus();
    // The base handler still runs after the focus is cleared.
    QWidget::mousePressEvent(e);
}

void AccountScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole screen is filled with the theme's background, which shows through the scroll
    // contents left unfilled.
    p.fillRect(rect(), colors().background);
}

} // namespace norvel
