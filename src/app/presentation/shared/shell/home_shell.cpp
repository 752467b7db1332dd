/*
 * Hosts the main screen and wires it to a ShellController, which reports offline state, save
 * failures, forced updates, tab requests and locale changes through signals. From top to bottom
 * come the save-failure strip, then a PageNavigator. The navigator's base page holds the notice
 * banner, the offline strip, the three stacked tabs, a spacer kept clear for the feedback bubble,
 * and the bottom bar. The bubble floats over all of them. The first show starts the one-time work
 * in afterFirstFrame. The coroutines take a QPointer to the shell and check it after each await,
 * since the shell may be destroyed while they wait.
 */
#include "presentation/shared/shell/home_shell.h"

#include "config/setting_bindings.h"
#include "config/shell_collaborators.h"
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/log.h"
#include "core/utils/unawaited.h"
#include "core/utils/with_timeout.h"
#include "data/repositories/meeting_note_repository.h"
#include "presentation/account/account_screen.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/memories/memories_screen.h"
#include "presentation/memories/note_detail_screen.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/notices/admin_notice_banner.h"
#include "presentation/shared/notices/feedback_bubble.h"
#include "presentation/shared/notices/force_update_dialog.h"
#include "presentation/shared/notices/notifications_screen.h"
#include "presentation/shared/notices/offline_strip.h"
#include "presentation/shared/notices/save_failure_strip.h"
#include "presentation/shared/pickers/quick_pickers.h"
#include "presentation/shared/shell/bottom_nav.h"
#include "presentation/shared/shell/page_navigator.h"
#include "presentation/shared/shell/shell_controller.h"
#include "presentation/shared/shell/tour_overlay.h"
#include "presentation/shared/shell/unsaved_notes_guard.h"
#include "services/app_version_service.h"
#include "services/recording_session_service.h"
#include "services/tutorial_service.h"

#include <QCoro/QCoroSignal>
#include <QCoroTimer>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace norvel {

HomeShell::HomeShell(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container), m_controller(new ShellController(shellCollaborators(container), this))
{
    setObjectName(QStringLiteral("HomeShell"));
    TourOverlay::install();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Stays from a failed save of the notes until a save goes through, above every page too: the edit
    // that failed may have been made on the note detail screen.
    m_saveFailure = new SaveFailureStrip(this);
    outer->addWidget(m_saveFailure);
    // Pages (trash, note detail, ...) are pushed over the tabs and the bottom bar.
    auto *base = new QWidget;
    // The base page lies under every pushed page, so pushing covers the tabs and the bar but not
    // the save-failure strip above the navigator.
    m_navigator = new PageNavigator(base, this);
    outer->addWidget(m_navigator, 1);
    auto *layout = new QVBoxLayout(base);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Takes no room without notices.
    m_banner = new AdminNoticeBanner(m_controller->noticeActions(), base);
    m_controller->bindNoticeBanner(m_banner);
    layout->addWidget(m_banner);
    m_offline = new OfflineStrip(base);
    m_offline->hide();
    layout->addWidget(m_offline);

    // All three tabs live for the shell's whole life; only the selected one shows and takes input.
    m_tabs = new QStackedWidget(base);
    // CaptureScreen gets no parent here and is taken over by the stack. Its callback goes through
    // a QPointer, so it does nothing once the shell is gone.
    QPointer<HomeShell> self(this);
    m_capture = new CaptureScreen(container, [self] {
        if (self)
            self->switchToNotes();
    });
    m_tabs->addWidget(m_capture);
    m_memories = new MemoriesScreen(container, m_tabs);
    m_tabs->addWidget(m_memories);
    m_tabs->addWidget(new AccountScreen(container, m_tabs));
    layout->addWidget(m_tabs, 1);
    // Kept free under the bubble where it would cover the tabs' content; empty otherwise.
    m_bubbleRoom = new QWidget(base);
    m_bubbleRoom->setObjectName(QStringLiteral("bubbleRoom"));
    // Zero until reserveBubbleRoom measures how much of the bottom the bubble covers.
    m_bubbleRoom->setFixedHeight(0);
    layout->addWidget(m_bubbleRoom);

    m_nav = new BottomNav(
        m_currentIndex, [this](int i) { onTabSwitch(i); }, base);
    layout->addWidget(m_nav);

    // Floats over the tabs; a page pushed over them covers it.
    m_bubble = new FeedbackBubble(this);
    m_controller->bindFeedbackBubble(m_bubble);
    connect(m_bubble, &FeedbackBubble::quickActionChosen, this,
            [this](FeedbackBubble::QuickAction action) { runQuickAction(int(action)); });
    connect(m_bubble, &FeedbackBubble::placed, this, &HomeShell::reserveBubbleRoom);
    // Sized once now for the bubble's starting position, then again each time the bubble is
    // placed.
    reserveBubbleRoom();
    // The bubble shows only while no page is pushed, at depth 0.
    const auto showBubble = [this] { m_bubble->setVisible(m_navigator->depth() == 0); };
    connect(m_navigator, &PageNavigator::pushed, this, showBubble);
    connect(m_navigator, &PageNavigator::popped, this, showBubble);

    m_controller->watch();
    connect(m_controller, &ShellController::tabRequested, this, &HomeShell::onTabSwitch);

    m_forceUpdateRequired = m_controller->forceUpdateRequired();
    // The dialog opens only when the requirement turns from false to true. A requirement already
    // set at construction opens nothing here, and true to true does nothing.
    connect(m_controller, &ShellController::forceUpdateRequiredChanged, this, [this] {
        const bool was = m_forceUpdateRequired;
        m_forceUpdateRequired = m_controller->forceUpdateRequired();
        if (m_forceUpdateRequired && !was)
            unawaited(showForceUpdateDialog(QPointer<HomeShell>(this)));
    });

    const auto showOffline = [this] { m_offline->setVisible(m_controller->offline()); };
    connect(m_controller, &ShellController::offlineChanged, this, showOffline);
    // Called once so the strip matches the state at construction, before any change signal
    // arrives.
    showOffline();

    MeetingNoteRepository &repository = m_controller->notes();
    const auto showSaveFailure = [this, r = &repository] { m_saveFailure->setFailure(r->saveFailure()); };
    connect(m_controller, &ShellController::saveFailureChanged, this, showSaveFailure);
    showSaveFailure();
    connect(m_controller, &ShellController::noteFileKeptAside, this, [this](const QString &path) {
        // Before the first frame the path is dropped here; afterFirstFrame asks the repository for
        // the kept-aside path instead.
        if (m_firstFrameDone)
            tellNoteFileKeptAside(path);
    });
    m_quitGuard = new UnsavedNotesGuard(repository, this);
    ShellController *controller = m_controller;
    // Gives the quit guard four callbacks: whether any note page holds an unsaved edit, how to
    // settle those edits, whether recording is on, and how to end it for quitting.
    m_quitGuard->setOpenWork({.editsPending = [this] { return !pagesHoldingEdits().isEmpty(); },
                              .settleEdits = [self = QPointer<HomeShell>(this)] { return settlePageEdits(self); },
                              .recording = [controller] { return controller->recordingSession().isRecording(); },
                              .endRecording = [controller] { return controller->recordingSession().endForQuit(); }});

    connect(m_controller, &ShellController::localeChanged, this, &HomeShell::retranslate);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

HomeShell::~HomeShell() = default;

QWidget *HomeShell::tab(int index) const
{
    // 0 is Record, 1 Notes and 2 More, in the order they were added; any other index gives null.
    return m_tabs->widget(index);
}

QList<QPointer<NoteDetailScreen>> HomeShell::pagesHoldingEdits() const
{
    QList<QPointer<NoteDetailScreen>> pages;
    // findChildren searches all descendants, so detail screens at any depth under the navigator
    // are found.
    for (NoteDetailScreen *page : m_navigator->findChildren<NoteDetailScreen *>())
        if (page->holdsUnsavedEdit())
            pages << page;
    return pages;
}

QCoro::Task<bool> HomeShell::settlePageEdits(QPointer<HomeShell> self)
{
    // Pages are settled one at a time, and a page already destroyed is skipped. The first page
    // that declines, or the shell being destroyed meanwhile, ends the loop with false.
    for (const QPointer<NoteDetailScreen> &page : self->pagesHoldingEdits()) {
        if (!page)
            continue;
        auto settling = page->settleBeforeQuit();
        const bool go = co_await std::move(settling);
        if (!self || !go)
            co_return false;
    }
    co_return true;
}

void HomeShell::showTab(int index)
{
    // Out-of-range indexes are ignored, so the current tab and the bar stay as they are.
    if (index < 0 || index >= m_tabs->count())
        return;
    m_currentIndex = index;
    m_tabs->setCurrentIndex(index);
    m_nav->setCurrentIndex(index);
}

void HomeShell::reserveBubbleRoom()
{
    // The band depends on the bubble's position, the shell's size and the bar's preferred height.
    m_bubbleRoom->setFixedHeight(
        FeedbackBubble::reservedBand(m_bubble->position(), QSizeF(size()), m_nav->sizeHint().height()));
}

void HomeShell::onTabSwitch(int index)
{
    m_previousIndex = m_currentIndex;
    showTab(index);
    // Tips are tried only when entering Notes from another tab; tapping Notes while already on it
    // starts nothing.
    if (index == 1 && m_previousIndex != 1)
        unawaited(maybeShowMemoriesTips(QPointer<HomeShell>(this)));
}

void HomeShell::switchToNotes()
{
    showTab(1);
}

void HomeShell::retranslate()
{
    m_nav->retranslate();
    m_offline->retranslate();
    m_saveFailure->retranslate();
    // Views that paint their own text look it up while painting: redraw them all, at their new sizes.
    for (QWidget *w : findChildren<QWidget *>())
        w->updateGeometry();
    update();
}

void HomeShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows, after the shell was hidden and shown again, skip the one-time work.
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    // The quit guard watches the shell's top-level window as it is at first show.
    m_quitGuard->watch(window());
    // After the first frame has been drawn, once per shell.
    QTimer::singleShot(0, this, &HomeShell::afterFirstFrame);
}

void HomeShell::afterFirstFrame()
{
    // Stored settings load first. The three coroutines after it are started without being awaited,
    // so they run on concurrently.
    m_controller->loadStoredSettings();
    unawaited(m_controller->syncIfNeeded());
    unawaited(maybeShowMainTour(QPointer<HomeShell>(this)));
    unawaited(checkCrashRecovery(QPointer<HomeShell>(this)));
    m_controller->removeStaleShareTwins();
    const QString keptAside = m_controller->notes().keptAsidePath();
    // A file set aside before the first frame is reported here, since the signal handler dropped
    // it.
    if (!keptAside.isEmpty())
        tellNoteFileKeptAside(keptAside);
}

void HomeShell::tellNoteFileKeptAside(const QString &path)
{
    // Once for each copy set aside.
    if (path == m_toldKeptAside)
        return;
    m_toldKeptAside = path;
    auto *dialog = new ThemedDialog(this);
    // The dialog deletes itself when closed, and open() returns at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(AppTr::t(QStringLiteral("notesFileSetAside"), {{QStringLiteral("path"), path}}));
    dialog->addAction(AppTr::t(QStringLiteral("ok")), true);
    dialog->open();
}

QCoro::Task<void> HomeShell::maybeShowMainTour(QPointer<HomeShell> self)
{
    TutorialService &tutorial = self->m_controller->tutorial();
    // The tutorial state is loaded before mainCompleted is read.
    co_await tutorial.load();
    if (tutorial.mainCompleted || !self)
        co_return;
    // Waits mainTourDelayMs (800 ms), then checks again that the shell still exists.
    co_await QCoro::sleepFor(std::chrono::milliseconds(mainTourDelayMs));
    if (!self)
        co_return;
    tutorial.showMainTour(
        self.data(), [] {}, [](const QString &key) { return AppTr::t(key); });
}

QCoro::Task<void> HomeShell::maybeShowMemoriesTips(QPointer<HomeShell> self)
{
    TutorialService &tutorial = self->m_controller->tutorial();
    // Reads the flags without loading them; nothing is shown until the main tour is completed.
    if (!tutorial.mainCompleted || tutorial.memoriesTipDone)
        co_return;
    co_await QCoro::sleepFor(std::chrono::milliseconds(memoriesTipsDelayMs));
    // Also drops the tips if the user left the Notes tab during the 500 ms wait.
    if (!self || self->m_currentIndex != 1)
        co_return;
    tutorial.showMemoriesTips(self.data(), [](const QString &key) { return AppTr::t(key); });
}

QCoro::Task<void> HomeShell::checkCrashRecovery(QPointer<HomeShell> self)
{
    RecordingSessionService &session = self->m_controller->recordingSession();
    if (co_await session.recoverInterruptedRecording() && self)
        self->showSnack(AppTr::t(QStringLiteral("recordingRecovered")));
}

QCoro::Task<void> HomeShell::showForceUpdateDialog(QPointer<HomeShell> self)
{
    // m_forceUpdateShowing blocks a second dialog while one is open. It is cleared only when that
    // dialog is destroyed.
    if (!self || self->m_forceUpdateShowing)
        co_return;
    self->m_forceUpdateShowing = true;
    // A best-effort sync before the program is blocked; the time limit does not stop the sync itself.
    try {
        // withTimeout yields false after 20000 ms. A timeout or an exception is only logged, and
        // the dialog still follows.
        if (!co_await withTimeout(self->m_controller->syncIfNeeded(), forceUpdateSyncLimitMs))
            logLine(QStringLiteral("[ForceUpdate] Best-effort pre-modal sync failed: timed out"));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[ForceUpdate] Best-effort pre-modal sync failed: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    AppVersionService &version = self->m_controller->appVersion();
    // With no cloud version this is an empty string, as is the installed version when reading it
    // fails below.
    const QString cloud = version.maxSemver().value_or(QString());
    QString installed;
    try {
        installed = co_await version.currentSemver();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[ForceUpdate] version unavailable: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // Parented to the shell's window. The QPointer member clears itself when the dialog is
    // deleted.
    auto *dialog = new ForceUpdateDialog(installed, cloud, self->m_controller->urlLauncher(), self->window());
    self->m_forceUpdateDialog = dialog;
    dialog->open();
    // Waits for the dialog's destroyed signal before another dialog may open.
    co_await qCoro(dialog, &QObject::destroyed);
    if (self)
        self->m_forceUpdateShowing = false;
}

void HomeShell::runQuickAction(int action)
{
    // The int from the bubble's signal is cast back to its QuickAction value.
    switch (FeedbackBubble::QuickAction(action)) {
    case FeedbackBubble::QuickAction::language:
        unawaited(showLanguagePicker(m_bubble, appLocaleBinding(m_container)));
        return;
    case FeedbackBubble::QuickAction::theme:
        unawaited(showThemePicker(m_bubble, themeModeBinding(m_container)));
        return;
    case FeedbackBubble::QuickAction::autoStop:
        unawaited(showAutoStopPicker(m_bubble, autoStopBinding(m_container)));
        return;
    case FeedbackBubble::QuickAction::notifications:
        // The shell holds the page stack rather than sitting on it: push onto it directly.
        m_navigator->push(new NotificationsScreen(m_container));
        return;
    case FeedbackBubble::QuickAction::feedback:
    case FeedbackBubble::QuickAction::faq:
        return; // the bubble and the controller answer these
    }
}

void HomeShell::showSnack(const QString &text)
{
    SnackBar::show(this, text);
}

void HomeShell::paintEvent(QPaintEvent *)
{
    // Fills the whole shell in the theme's background colour, repainted on theme changes through
    // the update connection.
    QPainter(this).fillRect(rect(), colors().background);
}

} // namespace norvel
