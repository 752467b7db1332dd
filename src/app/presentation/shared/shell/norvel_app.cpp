/*
 * Builds the root of the interface. NorvelApp applies the theme, wraps a stacked routes widget in
 * a RootScopeWrapper, and shows an empty loading page until an asynchronous read of the onboarding
 * flag chooses between the onboarding screen and the home shell. RootScopeWrapper reads the
 * bootstrap providers when it is built and copies consent and the signed-in state into the AI
 * service on every change. showHome replaces the single route widget each time m_seen changes.
 * Theme changes cross-fade through a snapshot overlay.
 */
#include "presentation/shared/shell/norvel_app.h"

#include "config/ai_providers.h"
#include "config/auth_providers.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/theme_mode_notifier.h"
#include "config/widget_auto_push_bootstrap.h"
#include "core/theme/theme_controller.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/onboarding_screen.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace norvel {

RootScopeWrapper::RootScopeWrapper(ProviderContainer &container, QWidget *child, QWidget *parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("RootScopeWrapper"));
    // Created here, after the splash, and kept for the rest of the program.
    container.read(debugFixtureBootstrapProvider);
    container.read(widgetAutoPushBootstrapProvider);
    container.read(crossAccountWipeGuardProvider);

    connect(&container.read(cloudAiConsentProvider), &NotifierBase::changed, this, &RootScopeWrapper::syncAiService);
    connect(&container.read(isSignedInProvider), &NotifierBase::changed, this, &RootScopeWrapper::syncAiService);
    // The changed signals fire only on later changes, so the current values are copied once now.
    syncAiService();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

void RootScopeWrapper::syncAiService()
{
    AiService &ai = m_container.read(aiServiceProvider);
    // Undecided counts as no consent.
    ai.hasConsent = m_container.read(cloudAiConsentProvider).state() == std::optional<bool>(true);
    ai.isSignedIn = m_container.read(isSignedInProvider).state();
}

NorvelApp::NorvelApp(ProviderContainer &container, QWidget *parent) : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("NorvelApp"));
    // The interface's own locale stays US English and left to right whatever UI language is chosen;
    // every text of ours comes from the translation table.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    setLayoutDirection(Qt::LeftToRight);
    setAutoFillBackground(true);

    auto &themeMode = container.read(themeModeProvider);
    // The stored mode is applied before the first applyTheme, so the first palette already matches
    // the setting.
    ThemeController::instance().setMode(themeMode.state());
    connect(&themeMode, &NotifierBase::changed, this,
            [t = &themeMode] { ThemeController::instance().setMode(t->state()); });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] { applyTheme(true); });
    // No animation here, because the widget is not visible yet and there is nothing to fade from.
    applyTheme(false);

    auto *routes = new QWidget;
    m_routes = new QStackedLayout(routes);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new RootScopeWrapper(container, routes, this));
    // m_seen is still empty, so this installs the loading placeholder.
    showHome();

    // The QPointer lets the coroutine notice that the root was destroyed before the storage read
    // finished.
    unawaited(checkOnboarding(QPointer<NorvelApp>(this)));
}

QCoro::Task<bool> NorvelApp::hasSeenOnboarding()
{
    const std::optional<QString> v = co_await secureStorage().read(PrefKeys::onboardingSeen);
    // A missing value (nullopt) compares unequal to "true" and gives false.
    co_return v == QLatin1String("true");
}

QCoro::Task<void> NorvelApp::checkOnboarding(QPointer<NorvelApp> self)
{
    const bool seen = co_await hasSeenOnboarding();
    if (self) // the answer is dropped when the root is gone
        self->setSeen(seen);
}

void NorvelApp::setSeen(bool seen)
{
    // The home shell never goes back to onboarding within one run.
    if (m_seen == std::optional<bool>(true))
        return;
    m_seen = seen;
    showHome();
}

void NorvelApp::showHome()
{
    QWidget *next = nullptr;
    if (!m_seen) {
        next = new QWidget; // only the theme's background shows while the flag is read
        next->setObjectName(QStringLiteral("RootLoading"));
    } else if (*m_seen) {
        next = new HomeShell(m_container);
    } else {
        // The callback holds a QPointer, so a completion that arrives after the root is deleted
        // does nothing.
        next = new OnboardingScreen(m_container, [self = QPointer<NorvelApp>(this)] {
            if (self)
                self->setSeen(true);
        });
    }
    QWidget *old = m_home;
    m_home = next;
    // The new widget is added and made current before the old one is removed, so the stack is
    // never empty.
    m_routes->addWidget(next);
    m_routes->setCurrentWidget(next);
    if (old) {
        m_routes->removeWidget(old);
        // Deletion is deferred because the old widget can be the caller, as when the onboarding
        // screen's completion callback leads here.
        old->deleteLater();
    }
    if (window())
        window()->setWindowTitle(QStringLiteral("Norvelo"));
    Q_EMIT homeChanged();
}

void NorvelApp::applyTheme(bool animate)
{
    const ThemeData &theme = ThemeController::instance().current();
    // A cross-fade from a picture of the old theme to the new one.
    if (animate && isVisible() && width() > 0 && height() > 0) {
        auto *overlay = new QLabel(this);
        // The snapshot is taken before the new palette is set, so the overlay shows the old theme
        // and fades away over the new one.
        overlay->setPixmap(grab());
        overlay->setGeometry(rect());
        auto *effect = new QGraphicsOpacityEffect(overlay);
        overlay->setGraphicsEffect(effect);
        overlay->show();
        overlay->raise();
        // The animation and the effect are owned by the overlay, so deleting the overlay when the
        // fade finishes frees all three.
        auto *fade = new QPropertyAnimation(effect, "opacity", overlay);
        fade->setDuration(themeAnimationMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
        fade->start();
    }
    setPalette(theme.palette());
    // The top-level window may be a different widget; it gets the palette too so areas outside
    // this widget match.
    if (window() && window() != this)
        window()->setPalette(theme.palette());
}

} // namespace norvel
