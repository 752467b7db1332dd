#pragma once

#include <QWidget>
#include <functional>

namespace norvel {

// First-run introduction. It stores onboarding_seen_v2 itself before it calls onComplete.
class OnboardingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingScreen(std::function<void()> onComplete, QWidget *parent = nullptr);

    // What the last page's button does.
    void complete();

private:
    std::function<void()> m_onComplete;
    bool m_completing = false;
};

} // namespace norvel
