// Draws, in one UI language and theme, the screens whose texts are most likely to overflow: the
// onboarding pages, the first steps of the main tour, the Record tab idle (each carousel card and tip, each
// mode), recording and paused, the theme, language and auto-stop sheets, and the e-mail sign-in dialog with
// an error and turned to sign-up. For checking translations by eye.
// Usage: l10n_screenshots <output folder> <language code> <light|dark> [width height]
// Files: <folder>/<lang>_<theme>_<what>.png
#include "config/app_locale_provider.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/recording_notifier.h"
#include "config/setting_bindings.h"
#include "config/transcription_mode_notifier.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "memory_secure_store.h"
#include "presentation/account/email_sign_in_dialog.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/carousel_card.h"
#include "presentation/capture/promo_carousel.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/pickers/quick_pickers.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/norvel_app.h"
#include "presentation/shared/shell/onboarding_screen.h"
#include "presentation/shared/shell/tour_overlay.h"
#include "sandbox_home.h"
#include "scripted_recorder.h"
#include "services/audio_service.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace norvel;

namespace {

QString g_out;
QString g_prefix;

void shoot(QWidget *window, const QString &what)
{
    QTest::qWait(700); // let the animations settle into a frame
    const QString file = g_out + QLatin1Char('/') + g_prefix + what + QStringLiteral(".png");
    window->grab().save(file);
    qInfo().noquote() << "wrote" << file;
}

template<class Fn>
void shootSheet(QWidget *window, QWidget *context, const QString &what, Fn open)
{
    auto task = open(context);
    shoot(window, what);
    if (auto *sheet = window->findChild<BottomSheet *>())
        sheet->dismiss();
    QTest::qWait(100);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        qWarning("usage: l10n_screenshots <output folder> <language code> <light|dark> [width height]");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    const QString lang = QString::fromLocal8Bit(argv[2]);
    const QString theme = QString::fromLocal8Bit(argv[3]);
    const int width = argc > 5 ? QString::fromLocal8Bit(argv[4]).toInt() : 1100;
    const int height = argc > 5 ? QString::fromLocal8Bit(argv[5]).toInt() : 780;
    if (!AppLocaleNotifier::supportedCodes().contains(lang) || (theme != "light" && theme != "dark")) {
        qWarning("unknown language or theme");
        return 2;
    }
    g_prefix = QStringLiteral("%1_%2_").arg(lang, theme);
    QDir().mkpath(g_out);

    QTemporaryDir home;
    useSandboxHome(home.path());

    test::MemorySecureStoreGuard store;
    store.store->entries.insert(PrefKeys::appUiLanguage, lang);
    store.store->entries.insert(PrefKeys::themeMode, theme);

    ProviderContainer container;
    ScriptedRecorder *recorder = useScriptedRecorder(container);
    QMainWindow window;
    window.resize(width, height);
    auto *root = new NorvelApp(container);
    window.setCentralWidget(root);
    window.show();
    (void)QTest::qWaitFor([&] { return container.read(appLocaleProvider).state() == lang; }, 3000);

    // First run: the consent page and the five pages after it.
    (void)QTest::qWaitFor([&] { return qobject_cast<OnboardingScreen *>(root->homeView()) != nullptr; }, 3000);
    if (auto *onboarding = qobject_cast<OnboardingScreen *>(root->homeView())) {
        for (int page = 0; page < OnboardingScreen::pageCount; ++page) {
            onboarding->goTo(page);
            shoot(&window, QStringLiteral("onboarding_%1").arg(page));
        }
        onboarding->complete();
    }

    // The home shell with the main tour over it, the first steps of the tour.
    (void)QTest::qWaitFor([&] { return qobject_cast<HomeShell *>(root->homeView()) != nullptr; }, 3000);
    auto *shell = qobject_cast<HomeShell *>(root->homeView());
    if (!shell) {
        qWarning("no home shell");
        return 1;
    }
    if (QTest::qWaitFor([&] { return TourOverlay::current(&window) != nullptr; }, 4000)) {
        for (int step = 0; step < 3 && TourOverlay::current(&window); ++step) {
            shoot(&window, QStringLiteral("tour_%1").arg(step));
            TourOverlay::current(&window)->next();
        }
        if (auto *tour = TourOverlay::current(&window))
            tour->skip();
        QTest::qWait(500);
    }

    // The Record tab, with each card of the carousel in view.
    if (auto *carousel = shell->captureScreen()->findChild<PromoCarousel *>()) {
        carousel->autoAdvanceTimer().stop();
        // Under the microphone: scroll the tab so the cards show in a short window.
        for (QWidget *w = carousel->parentWidget(); w; w = w->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                scroll->ensureWidgetVisible(carousel, 0, 40);
                break;
            }
        }
        for (int card = 0; card < 3; ++card) {
            carousel->jumpTo(PromoCarousel::startPage + card);
            shoot(&window, QStringLiteral("record_%1").arg(card));
        }
        // Each tip of the day, by moving the clock to the day that shows it.
        const QDate jan1(QDate::currentDate().year(), 1, 1);
        for (int tip = 0; tip < 4; ++tip) {
            const qint64 noonUs = QDateTime(jan1.addDays(tip), QTime(12, 0)).toMSecsSinceEpoch() * 1000;
            Clock::setOverride([noonUs] { return noonUs; });
            carousel->jumpTo(PromoCarousel::startPage + 1);
            if (CarouselCard *card = carousel->cardAt(PromoCarousel::startPage + 1))
                card->update();
            shoot(&window, QStringLiteral("record_tip_%1").arg(tip));
        }
        Clock::reset();
    }

    for (auto *scroll : shell->captureScreen()->findChildren<QScrollArea *>())
        scroll->ensureVisible(0, 0);

    // Recording: the End Session countdown, then a session that has run for a while, then paused.
    CaptureScreen *capture = shell->captureScreen();
    capture->toggleRecording();
    auto &rec = container.read(recordingStateProvider);
    if (QTest::qWaitFor([&] { return rec.state().recording; }, 5000)) {
        const qint64 start = Clock::nowUs();
        Clock::setOverride([start] { return start + 4'000'000LL; });
        rec.tick();
        recorder->speak(40);
        shoot(&window, QStringLiteral("recording_countdown"));
        Clock::setOverride([start] { return start + 83'400'000LL; });
        rec.tick();
        recorder->speak(80);
        shoot(&window, QStringLiteral("recording"));
        capture->toggleRecording();
        (void)QTest::qWaitFor([&] { return rec.state().paused; }, 5000);
        shoot(&window, QStringLiteral("paused"));
        capture->cancelRecording();
        (void)QTest::qWaitFor([&] { return !rec.state().recording; }, 5000);
        Clock::reset();
    }

    shootSheet(&window, shell, QStringLiteral("theme_sheet"),
               [&](QWidget *c) { return showThemePicker(c, themeModeBinding(container)); });
    shootSheet(&window, shell, QStringLiteral("language_sheet"),
               [&](QWidget *c) { return showLanguagePicker(c, appLocaleBinding(container)); });
    shootSheet(&window, shell, QStringLiteral("autostop_sheet"),
               [&](QWidget *c) { return showAutoStopPicker(c, autoStopBinding(container)); });

    // The e-mail sign-in dialog after a try that could not reach the service: a window of its own, so the
    // picture is taken of the screen around the main window.
    {
        auto signingIn = EmailSignInDialog::runSignIn(&window, [](AccountUi::EmailForm) -> QCoro::Task<QString> {
            co_return AppTr::t(QStringLiteral("authErrorNetwork"));
        });
        EmailSignInDialog *dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = window.findChild<EmailSignInDialog *>()) != nullptr; }, 3000);
        if (dialog && QTest::qWaitForWindowExposed(dialog)) {
            dialog->emailField()->setText(QStringLiteral("maria.gonzalez-lindqvist@example.com"));
            dialog->passwordField()->setText(QStringLiteral("secret-1"));
            const auto shootAround = [&](const QString &what) {
                QTest::qWait(700);
                const QString file = g_out + QLatin1Char('/') + g_prefix + what + QStringLiteral(".png");
                const QRect area = window.frameGeometry().united(dialog->frameGeometry());
                window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file);
                qInfo().noquote() << "wrote" << file;
            };
            dialog->confirmButton()->click();
            shootAround(QStringLiteral("sign_in_error"));
            // The same dialog turned to creating an account: its link and button renamed while open.
            dialog->switchLink()->click();
            shootAround(QStringLiteral("sign_up"));
            dialog->reject();
            QTest::qWait(100);
        }
    }

    // The other modes and the cards the Record tab shows with them.
    auto &mode = container.read(transcriptionModeProvider);
    auto &consent = container.read(cloudAiConsentProvider);
    auto done = consent.set(false);
    done = mode.set(TranscriptionMode::gemini);
    shoot(&window, QStringLiteral("record_cloud_declined"));
    done = consent.set(true);
    done = mode.set(TranscriptionMode::speechToText);
    shoot(&window, QStringLiteral("record_live"));
    return 0;
}
