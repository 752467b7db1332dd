/*
 * Tests for the app root. NorvelApp reads the onboarding flag from the secure store asynchronously
 * and shows a loading view until the answer comes. It then shows either the onboarding screen or
 * the home shell. The tests also check that it creates the side-effect providers and mirrors
 * consent, sign-in and the theme setting into the objects that use them. The in-memory store's
 * delay and failure switches make the loading state and keychain errors reproducible.
 */
#include "config/ai_providers.h"
#include "config/auth_providers.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/theme_mode_notifier.h"
#include "config/widget_auto_push_bootstrap.h"
#include "core/theme/theme_controller.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "core/utils/unawaited.h"
#include "memory_secure_store.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/norvel_app.h"
#include "presentation/shared/shell/onboarding_screen.h"
#include "presentation/shared/shell/tour_overlay.h"

#include <QSignalSpy>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class NorvelAppTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The Record tab starts the speech-model download in the on-device mode: keep it off the internet.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
    }

    // Only the exact text "true" counts as seen; anything else, or a broken keychain, shows onboarding.
    void onboardingFlagChoosesTheHome_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>" for no entry
        QTest::addColumn<bool>("keychainFails");
        QTest::addColumn<QString>("home");
        QTest::newRow("first run") << "<none>" << false << "OnboardingScreen";
        QTest::newRow("seen") << "true" << false << "HomeShell";
        QTest::newRow("capitals") << "TRUE" << false << "OnboardingScreen";
        QTest::newRow("digit") << "1" << false << "OnboardingScreen";
        QTest::newRow("keychain fails") << "true" << true << "OnboardingScreen";
    }
    void onboardingFlagChoosesTheHome()
    {
        QFETCH(QString, stored);
        QFETCH(bool, keychainFails);
        QFETCH(QString, home);
        MemorySecureStoreGuard guard;
        if (stored != "<none>")
            guard.store->entries.insert(PrefKeys::onboardingSeen, stored);
        // When the store fails, even a stored "true" is treated as unseen.
        guard.store->failAll = keychainFails;
        // The delay keeps the answer late enough for the loading state to be checked.
        guard.store->delayMs = 20;

        ProviderContainer c;
        NorvelApp app(c);
        // Nothing but the background while the flag is read.
        QCOMPARE(app.seen(), std::nullopt);
        QCOMPARE(app.homeView()->objectName(), QStringLiteral("RootLoading"));
        // Waits for the store's answer before checking which home was chosen.
        QTRY_VERIFY(app.seen().has_value());
        QCOMPARE(app.homeView()->objectName(), home);
    }

    void answerAfterTheRootIsGoneIsDropped()
    {
        MemorySecureStoreGuard guard;
        // The answer comes 30 ms after the request.
        guard.store->delayMs = 30;
        ProviderContainer c;
        auto *app = new NorvelApp(c);
        delete app;
        // Waits well past the 30 ms delay so the answer arrives after the root is deleted.
        QTest::qWait(80); // the late answer must not touch the deleted root
    }

    // The home shell follows onboarding, and the main tour starts over it.
    void finishingOnboardingShowsTheHomeShell()
    {
        MemorySecureStoreGuard guard;
        ProviderContainer c;
        NorvelApp app(c);
        app.resize(430, 900);
        app.show();
        // The empty store means onboarding has not been seen.
        QTRY_COMPARE(app.seen(), std::optional<bool>(false));
        auto *onboarding = qobject_cast<OnboardingScreen *>(app.homeView());
        QVERIFY(onboarding);
        // Completing onboarding writes the flag and swaps in the home shell.
        onboarding->complete();
        QTRY_VERIFY(qobject_cast<HomeShell *>(app.homeView()));
        QCOMPARE(guard.store->entries.value(PrefKeys::onboardingSeen), QStringLiteral("true"));
        QTRY_VERIFY_WITH_TIMEOUT(TourOverlay::current(app.window()), 5000);
        QCOMPARE(TourOverlay::current(app.window())->stepCount(), 5);
        TourOverlay::current(app.window())->skip();
    }

    // The wrapper keeps the side-effect providers and mirrors consent and sign-in into the AI client.
    void wrapperCopiesConsentAndSignInIntoTheAiClient()
    {
        MemorySecureStoreGuard guard;
        ProviderContainer c;
        NorvelApp app(c);
        // These providers exist right after construction without the test reading them.
        QVERIFY(c.exists(debugFixtureBootstrapProvider));
        QVERIFY(c.exists(widgetAutoPushBootstrapProvider));
        QVERIFY(c.exists(crossAccountWipeGuardProvider));

        AiService &ai = c.read(aiServiceProvider);
        QTRY_VERIFY(app.seen().has_value());
        QCOMPARE(ai.hasConsent, false);
        QCOMPARE(ai.isSignedIn, false);

        auto &consent = c.read(cloudAiConsentProvider);
        consent.setState(false);
        QCOMPARE(ai.hasConsent, false);
        consent.setState(true);
        QCOMPARE(ai.hasConsent, true);
        // No stored answer counts as no consent.
        consent.setState(std::nullopt);
        QCOMPARE(ai.hasConsent, false);

        auto &auth = c.read(authStateProvider);
        // Any signed-in user sets the flag; signing out clears it.
        auth.setState(CloudUser{QStringLiteral("uid-1"), {}, {}, {}});
        QCOMPARE(ai.isSignedIn, true);
        auth.setState(std::nullopt);
        QCOMPARE(ai.isSignedIn, false);
    }

    void storedConsentReachesTheClient()
    {
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::cloudAiConsent, QStringLiteral("true"));
        ProviderContainer c;
        NorvelApp app(c);
        // The stored consent is read asynchronously, so the client is polled.
        QTRY_VERIFY(c.read(aiServiceProvider).hasConsent);
    }

    void themeSettingReachesTheTheme()
    {
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::themeMode, QStringLiteral("dark"));
        ProviderContainer c;
        NorvelApp app(c);
        app.resize(300, 300);
        app.show();
        QTRY_VERIFY(ThemeController::instance().current().isDark());
        // The root's window colour follows the theme's scaffold background.
        QCOMPARE(app.palette().color(QPalette::Window), ThemeController::instance().current().scaffoldBackground);
        runTheme(c, ThemeMode::light);
        QTRY_VERIFY(!ThemeController::instance().current().isDark());
        QCOMPARE(app.palette().color(QPalette::Window), ThemeController::instance().current().scaffoldBackground);
    }

private:
    // The setter returns a task that is not awaited, so callers poll for its effect.
    static void runTheme(ProviderContainer &c, ThemeMode mode) { unawaited(c.read(themeModeProvider).set(mode)); }
};

QTEST_MAIN(NorvelAppTest)
#include "norvel_app_test.moc"
