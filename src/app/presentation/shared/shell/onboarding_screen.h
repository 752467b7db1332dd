#pragma once

#include "presentation/shared/kit/swipe_tracker.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QPushButton;
class QToolButton;

namespace norvel {

class PageDots;
class OnboardingController;
class ProviderContainer;

// First-run introduction: a consent page for the cloud AI, then five pages about the app. The consent
// page can only be left through Accept or Decline; finishing stores onboarding_seen_v2 and then calls
// onComplete.
class OnboardingScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageCount = 6;
    static constexpr int pageAnimationMs = 300;

    OnboardingScreen(ProviderContainer &container, std::function<void()> onComplete, QWidget *parent = nullptr);
    ~OnboardingScreen() override;

    // Stores the flag; never fails (the store swallows its errors).
    [[nodiscard]] static QCoro::Task<void> markOnboardingSeen();

    int page() const { return m_page; }
    double pagerPosition() const { return m_position; }
    void next();
    void goTo(int page);
    // Skip, and the last page's button.
    void complete();
    // Accept (true) or Decline (false) on the consent page.
    [[nodiscard]] QCoro::Task<void> decide(bool accepted);

    QWidget *pageWidget(int index) const { return m_pages.value(index); }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *mainButton() const { return m_main; }
    QToolButton *backButton() const { return m_back; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *declineButton() const { return m_decline; }
    PageDots *dots() const { return m_dots; }
    QWidget *bottomBar() const { return m_bottom; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void layoutPages();
    void setPosition(double position);
    void onPageChanged();
    [[nodiscard]] static QCoro::Task<void> completeFlow(QPointer<OnboardingScreen> self,
                                                        std::function<void()> onComplete);

    OnboardingController *m_controller;
    std::function<void()> m_onComplete;
    int m_page = 0;
    double m_position = 0;
    bool m_completing = false;
    QVariantAnimation m_anim;
    QWidget *m_pager = nullptr;
    QList<QWidget *> m_pages;
    QWidget *m_top = nullptr;
    QPushButton *m_skip = nullptr;
    QWidget *m_bottom = nullptr;
    PageDots *m_dots = nullptr;
    QToolButton *m_back = nullptr;
    QPushButton *m_main = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_decline = nullptr;
    SwipeTracker m_swipe;
};

} // namespace norvel
