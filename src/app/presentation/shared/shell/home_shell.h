#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace norvel {

class AdminNoticeBanner;
class BottomNav;
class CaptureScreen;
class FeedbackBubble;
class MemoriesScreen;
class NoteDetailScreen;
class PageNavigator;
class OfflineStrip;
class ProviderContainer;
class SaveFailureStrip;
class ShellController;
class UnsavedNotesGuard;

// The main screen once onboarding is done: the Record, Notes and More tabs with the bottom bar, the
// offline strip above them, tab requests, and the work that starts each run after the first frame.
class HomeShell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int mainTourDelayMs = 800;
    static constexpr int memoriesTipsDelayMs = 500;
    static constexpr int forceUpdateSyncLimitMs = 20000;

    explicit HomeShell(ProviderContainer &container, QWidget *parent = nullptr);
    ~HomeShell() override;

    int currentIndex() const { return m_currentIndex; }
    int previousIndex() const { return m_previousIndex; }
    // Kept for callers of the earlier shell.
    int currentTab() const { return m_currentIndex; }

    // The bottom bar's tap and tab requests: remembers the tab left and shows the new one.
    void onTabSwitch(int index);
    // After a session is saved: shows the Notes tab without the notes tips.
    void switchToNotes();

    BottomNav *bottomNav() const { return m_nav; }
    CaptureScreen *captureScreen() const { return m_capture; }
    MemoriesScreen *memoriesScreen() const { return m_memories; }
    PageNavigator *navigator() const { return m_navigator; }
    QWidget *tab(int index) const;
    OfflineStrip *offlineStrip() const { return m_offline; }
    SaveFailureStrip *saveFailureStrip() const { return m_saveFailure; }
    UnsavedNotesGuard *quitGuard() const { return m_quitGuard; }
    AdminNoticeBanner *noticeBanner() const { return m_banner; }
    FeedbackBubble *feedbackBubble() const { return m_bubble; }
    bool forceUpdateShowing() const { return m_forceUpdateShowing; }
    QWidget *forceUpdateDialog() const { return m_forceUpdateDialog; }

protected:
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void showTab(int index);
    void reserveBubbleRoom();
    void afterFirstFrame();
    void retranslate();
    void showSnack(const QString &text);
    void runQuickAction(int action);
    void tellNoteFileKeptAside(const QString &path);
    QList<QPointer<NoteDetailScreen>> pagesHoldingEdits() const;
    [[nodiscard]] static QCoro::Task<bool> settlePageEdits(QPointer<HomeShell> self);
    [[nodiscard]] static QCoro::Task<void> maybeShowMainTour(QPointer<HomeShell> self);
    [[nodiscard]] static QCoro::Task<void> maybeShowMemoriesTips(QPointer<HomeShell> self);
    [[nodiscard]] static QCoro::Task<void> checkCrashRecovery(QPointer<HomeShell> self);
    [[nodiscard]] static QCoro::Task<void> showForceUpdateDialog(QPointer<HomeShell> self);

    // The tabs and the quick pickers are built from it.
    ProviderContainer &m_container;
    ShellController *m_controller;
    int m_currentIndex = 0;
    int m_previousIndex = -1;
    bool m_firstFrameDone = false;
    bool m_forceUpdateRequired = false;
    bool m_forceUpdateShowing = false;
    QPointer<QWidget> m_forceUpdateDialog;
    PageNavigator *m_navigator;
    AdminNoticeBanner *m_banner;
    OfflineStrip *m_offline;
    SaveFailureStrip *m_saveFailure;
    UnsavedNotesGuard *m_quitGuard;
    QString m_toldKeptAside;
    QStackedWidget *m_tabs;
    CaptureScreen *m_capture;
    MemoriesScreen *m_memories;
    BottomNav *m_nav;
    QWidget *m_bubbleRoom;
    FeedbackBubble *m_bubble;
};

} // namespace norvel
