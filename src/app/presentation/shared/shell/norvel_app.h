#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace norvel {

class ProviderContainer;

// Keeps the application-wide side-effect providers alive and copies cloud-AI consent and the signed-in
// state into the AI client whenever either changes. Shows its child unchanged.
class RootScopeWrapper : public QWidget
{
    Q_OBJECT
public:
    RootScopeWrapper(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);

private:
    void syncAiService();
    ProviderContainer &m_container;
};

// The root of the interface once the splash has handed over: onboarding until onboarding_seen_v2 is
// "true", then the home shell; light and dark themes by the theme setting.
class NorvelApp : public QWidget
{
    Q_OBJECT
public:
    explicit NorvelApp(ProviderContainer &container, QWidget *parent = nullptr);

    // Null while the flag is being read.
    std::optional<bool> seen() const { return m_seen; }
    QWidget *homeView() const { return m_home; }

    // Only the exact text "true" counts; a missing key or a failed read gives false.
    [[nodiscard]] static QCoro::Task<bool> hasSeenOnboarding();

    static constexpr int themeAnimationMs = 200;

Q_SIGNALS:
    void homeChanged();

private:
    [[nodiscard]] static QCoro::Task<void> checkOnboarding(QPointer<NorvelApp> self);
    void setSeen(bool seen);
    void showHome();
    void applyTheme(bool animate);

    ProviderContainer &m_container;
    std::optional<bool> m_seen;
    QStackedLayout *m_routes = nullptr;
    QWidget *m_home = nullptr;
};

} // namespace norvel
