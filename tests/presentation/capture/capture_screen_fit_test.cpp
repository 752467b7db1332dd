/*
 * Qt Test cases that build the whole home shell, or the full app root, on an in-memory preference
 * store and a library fixture. Each case sizes the window, drives the Record tab into an idle,
 * recording, paused or processing state, and checks that its controls lie inside the window, shown
 * whole, with nothing to scroll. The audio and connectivity providers are overridden in the
 * container before any widget reads them: audio gets a fake recorder, and connectivity gets a
 * probe that either answers at once or waits for the test. initTestCase points the speech-model
 * download somewhere it cannot succeed, so the cases wait for the failed download before
 * measuring. cleanup clears the clock override that the recording cases set.
 */
#include "config/app_locale_provider.h"
#include "config/audio_providers.h"
#include "config/connectivity_notifier.h"
#include "config/recording_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "config/whisper_download_notifier.h"
#include "config/whisper_providers.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/utils/clock.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "core/utils/unawaited.h"
#include "coro_test.h"
#include "fake_audio_recorder.h"
#include "library_fixture.h"
#include "memory_secure_store.h"
#include "painted_text.h"
#include "presentation/capture/auto_stop_indicator.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/cloud_ai_nudge.h"
#include "presentation/capture/consent_declined_banner.h"
#include "presentation/capture/end_session_button.h"
#include "presentation/capture/feature_spotlight_slide.h"
#include "presentation/capture/language_picker.h"
#include "presentation/capture/mic_button.h"
#include "presentation/capture/mode_selector.h"
#include "presentation/capture/notifications_shortcut_slide.h"
#include "presentation/capture/promo_carousel.h"
#include "presentation/capture/stats_slide.h"
#include "presentation/capture/trust_signal_chip.h"
#include "presentation/capture/waveform_visualizer.h"
#include "presentation/capture/whisper_download_banner.h"
#include "presentation/shared/notices/offline_strip.h"
#include "presentation/shared/pickers/local_llm_chip.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/norvel_app.h"
#include "presentation/shared/shell/window_state.h"
#include "services/audio_service.h"
#include "widget_bounds.h"

#include <QLabel>
#include <QMainWindow>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

#include <optional>

using namespace norvel;
using namespace norvel::test;

namespace {

// The two idle scenes differ only in the stored transcription mode. Recording and paused are
// reached through toggleRecording, and processing through a note seeded into the library.
enum class Scene { idleWhisper, idleCloud, recording, paused, processing };

// A note marked as processing, with a stage and a progress, which puts the Record tab into its
// processing state when the library holds it.
MeetingNote processingNote()
{
    return MeetingNote({.id = QStringLiteral("p"),
                        .transcript = QStringLiteral("Audio recording \u2014 1m 23s"),
                        .title = QStringLiteral("Recording 3/9 14:05"),
                        .tags = {QStringLiteral("recording")},
                        .durationSeconds = 83,
                        .processing = true,
                        .processingStage = QStringLiteral("Transcribing (on-device)..."),
                        .processingProgress = 0.4,
                        .createdDate = minutesAgo(1)});
}

// The Record tab idle, on-device mode, in a window of the given size and UI language. Whether the
// internet is reachable is answered once the tab shows, as a probe answers after the program starts.
struct IdleRecordTab
{
    // Members are destroyed in reverse order, so this store outlives the fixture and the window
    // declared after it.
    MemorySecureStoreGuard guard;
    // Optional, so the fixture is built in the constructor body only after the preferences have
    // been written to the store.
    std::optional<LibraryFixture> lib;
    // Declared after lib, so it is destroyed first, and the shell it owns goes before the
    // container it was built on.
    QMainWindow window;
    HomeShell *shell = nullptr;
    // Holds the connectivity probe's callback until settled() answers it.
    std::function<void(bool)> answerProbe;

    IdleRecordTab(const QString &lang, QSize size)
    {
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        guard.store->entries.insert(PrefKeys::transcriptionMode, QStringLiteral("whisper"));
        guard.store->entries.insert(PrefKeys::appUiLanguage, lang);
        lib.emplace();
        // The override is registered before HomeShell reads the provider. Its probe stores the
        // callback instead of answering, so the tab starts with reachability unknown.
        lib->container->overrideWith(connectivityProvider, [this](ProviderContainer &) {
            return std::make_shared<ConnectivityNotifier>(
                [this](QObject *, std::function<void(bool)> done) { answerProbe = std::move(done); });
        });
        shell = new HomeShell(*lib->container);
        window.setCentralWidget(shell);
        window.resize(size);
        window.show();
    }
    // Shown, in its language, and the model download the Record tab starts has ended before the window goes;
    // then online or not.
    bool settled(const QString &lang, bool offline = false)
    {
        ProviderContainer &c = *lib->container;
        // The waits run in order: the window is exposed, the locale provider has reached lang, and
        // the model download has failed.
        if (!QTest::qWaitForWindowExposed(&window)
            || !QTest::qWaitFor([&] { return c.read(appLocaleProvider).state() == lang; }) || !QTest::qWaitFor([&] {
                   return c.read(whisperDownloadProvider).state().state == WhisperDownloadState::failed;
               }))
            return false;
        // Reading the provider makes sure its notifier exists; if the probe has still not handed
        // over its callback, there is nothing to answer.
        c.read(connectivityProvider);
        if (!answerProbe)
            return false;
        answerProbe(!offline);
        // Settled only once the offline strip's visibility matches the answer that was given.
        return QTest::qWaitFor([&] { return shell->offlineStrip()->isVisible() == offline; });
    }
};

} // namespace

// At every window size from 1024 x 700 up, every control of the Record tab is inside the window in
// every state, at its full size, without scrolling.
class CaptureScreenFitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The speech model cannot be fetched: the banner shows the failed download, its error and Retry.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
    }
    // Runs after every row, so a clock override set while recording cannot leak into the next row.
    void cleanup() { Clock::reset(); }

    // Three sizes times five scenes give 15 online rows, and the offline rows add five more at the
    // smallest size, 20 in all.
    void everyControlFits_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<bool>("offline");
        const QList<std::pair<const char *, QSize>> sizes{
            {"1024x700", QSize(1024, 700)}, {"default", WindowState::defaultSize}, {"1440x900", QSize(1440, 900)}};
        const QList<std::pair<const char *, Scene>> scenes{{"idle whisper", Scene::idleWhisper},
                                                           {"idle cloud", Scene::idleCloud},
                                                           {"recording", Scene::recording},
                                                           {"paused", Scene::paused},
                                                           {"processing", Scene::processing}};
        for (const auto &[sizeName, size] : sizes)
            for (const auto &[sceneName, scene] : scenes)
                QTest::addRow("%s %s", sizeName, sceneName) << size << scene << false;
        // The offline strip over the tabs leaves the smallest window lower still.
        for (const auto &[sceneName, scene] : scenes)
            QTest::addRow("1024x700 offline %s", sceneName) << QSize(1024, 700) << scene << true;
    }

    void everyControlFits()
    {
        QFETCH(QSize, size);
        QFETCH(Scene, scene);
        QFETCH(bool, offline);
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        // The cloud scene stores gemini with consent explicitly false. Its idle tab therefore
        // shows the consent-declined banner instead of the Whisper banner and the nudge.
        const bool cloud = scene == Scene::idleCloud;
        guard.store->entries.insert(PrefKeys::transcriptionMode,
                                    cloud ? QStringLiteral("gemini") : QStringLiteral("whisper"));
        if (cloud)
            guard.store->entries.insert(PrefKeys::cloudAiConsent, QStringLiteral("false"));
        LibraryFixture lib(scene == Scene::processing ? QList<MeetingNote>{processingNote()} : QList<MeetingNote>{});
        ProviderContainer &c = *lib.container;
        // The fake recorder lets toggleRecording start and pause a recording without an audio
        // device.
        c.overrideWith(audioServiceProvider, [](ProviderContainer &pc) {
            return std::make_shared<AudioService>(pc.read(audioPlatformProvider),
                                                  std::make_unique<FakeAudioRecorder>());
        });
        // This probe answers at once, so the offline strip is settled by the time the window
        // shows.
        c.overrideWith(connectivityProvider, [offline](ProviderContainer &) {
            return std::make_shared<ConnectivityNotifier>(
                [offline](QObject *, std::function<void(bool)> done) { done(!offline); });
        });

        QMainWindow window;
        auto *shell = new HomeShell(c);
        window.setCentralWidget(shell);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CaptureScreen *capture = shell->captureScreen();
        QTRY_COMPARE(c.read(transcriptionModeProvider).state(),
                     cloud ? TranscriptionMode::gemini : TranscriptionMode::whisper);
        // For on-device mode, the case waits until the model download has failed, so the banner is
        // in its failed state, with its error and Retry, before anything is measured.
        if (!cloud)
            QTRY_COMPARE(c.read(whisperDownloadProvider).state().state, WhisperDownloadState::failed);

        // The microphone is expected in every scene; the rest depends on whether a recording is
        // running.
        QList<QWidget *> expected{capture->micButton()};
        if (scene == Scene::recording || scene == Scene::paused) {
            const qint64 start = Clock::nowUs();
            unawaited(capture->toggleRecording());
            auto &rec = c.read(recordingStateProvider);
            QTRY_VERIFY(rec.state().recording);
            // The clock is moved 83.5 s past the start, and tick makes the recording state take up
            // the new elapsed time. The check below expects the countdown then to end in "13m
            // 37s".
            Clock::setOverride([start] { return start + 83'500'000LL; });
            rec.tick();
            if (scene == Scene::paused) {
                unawaited(capture->toggleRecording());
                QTRY_VERIFY(rec.state().paused);
                // The hint label is only expected while paused.
                expected << capture->hintLabel();
            }
            expected << capture->timerLabel() << capture->cancelButton() << capture->statusLabel()
                     << capture->autoStopIndicator() << capture->waveform() << capture->endSessionButton();
        } else {
            expected << capture->modeSelector() << capture->languagePicker() << capture->llmChip()
                     << capture->trustChip() << capture->hintLabel() << capture->carousel();
            expected << (cloud ? static_cast<QWidget *>(capture->consentBanner())
                               : static_cast<QWidget *>(capture->whisperBanner()));
            if (!cloud)
                expected << capture->nudge();
        }

        for (QWidget *w : expected)
            QVERIFY2(w && w->isVisibleTo(&window), w ? qPrintable(w->objectName()) : "missing control");
        // Once the layout has settled.
        (void)QTest::qWaitFor([&] { return capture->controlsOutOfView().isEmpty(); }, 1000);
        // The result of the wait above is ignored; the list is read again so a failure names the
        // controls out of view.
        const QStringList outside = capture->controlsOutOfView();
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
        // The countdown shows its whole line of text below the bar.
        if (scene == Scene::recording || scene == Scene::paused) {
            AutoStopIndicator *autoStop = capture->autoStopIndicator();
            QVERIFY(autoStop->showsAnything());
            // The indicator must get its full hint height, or the text line under the bar would be
            // clipped.
            QCOMPARE(autoStop->height(), autoStop->sizeHint().height());
            QVERIFY(autoStop->text().endsWith(QStringLiteral("13m 37s\u2069")));
        }
    }

    // The program on a screen of 1024 x 700, in the light theme, with the cloud suggestion and the failed
    // download showing: the window manager's frame leaves the window a little narrower and lower than the
    // screen, and the microphone, then End & save while recording, still show whole, with nothing to scroll.
    void micAndEndSessionShowOnASmallScreen_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("offline");
        // The window manager's frame leaves 1022 x 698 with borders only, and 1022 x 673 once a
        // title bar is added.
        QTest::newRow("de borders only") << "de" << QSize(1022, 698) << false;
        QTest::newRow("de borders and title bar") << "de" << QSize(1022, 673) << false;
        QTest::newRow("de title bar and offline strip") << "de" << QSize(1022, 673) << true;
        // Arabic's taller lines leave the microphone an odd height to fit.
        QTest::newRow("ar title bar and offline strip") << "ar" << QSize(1022, 673) << true;
        QTest::newRow("de default") << "de" << WindowState::defaultSize << false;
    }
    void micAndEndSessionShowOnASmallScreen()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(bool, offline);
        MemorySecureStoreGuard guard;
        // onboardingSeen is stored as well, because this case builds NorvelApp, whose home view
        // must be the HomeShell. The light theme is set explicitly.
        for (const auto &[key, value] : {std::pair{PrefKeys::onboardingSeen, QStringLiteral("true")},
                                         {PrefKeys::tutorialMainCompleted, QStringLiteral("true")},
                                         {PrefKeys::transcriptionMode, QStringLiteral("whisper")},
                                         {PrefKeys::appUiLanguage, lang},
                                         {PrefKeys::themeMode, QStringLiteral("light")}})
            guard.store->entries.insert(key, value);
        LibraryFixture lib;
        ProviderContainer &c = *lib.container;
        c.overrideWith(audioServiceProvider, [](ProviderContainer &pc) {
            return std::make_shared<AudioService>(pc.read(audioPlatformProvider),
                                                  std::make_unique<FakeAudioRecorder>());
        });
        c.overrideWith(connectivityProvider, [offline](ProviderContainer &) {
            return std::make_shared<ConnectivityNotifier>(
                [offline](QObject *, std::function<void(bool)> done) { done(!offline); });
        });
        QMainWindow window;
        auto *root = new NorvelApp(c);
        window.setCentralWidget(root);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The root may show another view first, so the case waits until its home view is a
        // HomeShell.
        QTRY_VERIFY(qobject_cast<HomeShell *>(root->homeView()));
        CaptureScreen *capture = static_cast<HomeShell *>(root->homeView())->captureScreen();
        QTRY_COMPARE(c.read(appLocaleProvider).state(), lang);
        QTRY_COMPARE(c.read(whisperDownloadProvider).state().state, WhisperDownloadState::failed);
        // Both the nudge and the failed-download banner must be up, so the tab is at its tallest
        // idle layout.
        QTRY_VERIFY(capture->nudge()->isVisible() && capture->whisperBanner()->isVisible());
        // Waits for the layout to settle, then returns the controls out of view plus each given
        // control that shownWhole rejects, joined into one message, or an empty string when all
        // fit.
        const auto inView = [&](QList<QWidget *> controls) {
            // Once the layout has settled.
            (void)QTest::qWaitFor([&] { return capture->controlsOutOfView().isEmpty(); }, 1000);
            QStringList problems = capture->controlsOutOfView();
            for (QWidget *w : controls)
                if (!shownWhole(w))
                    problems << w->objectName() + QStringLiteral(" not shown whole");
            return problems.join(QStringLiteral("; "));
        };
        QString problems = inView({capture->micButton()->buttonArea()});
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("idle: ") + problems));

        const qint64 start = Clock::nowUs();
        unawaited(capture->toggleRecording());
        auto &rec = c.read(recordingStateProvider);
        QTRY_VERIFY(rec.state().recording);
        // 12 s is past the ten-second countdown that EndSessionButton's own test expects, so the
        // button must be enabled.
        Clock::setOverride([start] { return start + 12'000'000LL; });
        rec.tick();
        QTRY_VERIFY(capture->endSessionButton()->isEnabled());
        problems = inView({capture->micButton()->buttonArea(), capture->endSessionButton()});
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("recording: ") + problems));
        // The recording is cancelled and the case waits until it has stopped, so no recording is
        // running when the case ends.
        capture->cancelRecording();
        QTRY_VERIFY(!rec.state().recording);
    }

    // The nudge's "use the cloud AI" link shows whole in every language: its arrow stays on the line of
    // the text's last word, points the way the text reads, and the label is as tall as its lines.
    void nudgeLinkShowsWhole_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        // Every supported language is tried in the smallest window and at the default size.
        for (const QString &lang : AppLocaleNotifier::supportedCodes()) {
            QTest::addRow("%s 1024x700", qPrintable(lang)) << lang << QSize(1024, 700);
            QTest::addRow("%s default", qPrintable(lang)) << lang << WindowState::defaultSize;
        }
    }
    void nudgeLinkShowsWhole()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        IdleRecordTab tab(lang, size);
        QVERIFY(tab.settled(lang));
        HomeShell *shell = tab.shell;
        CloudAiNudge *nudge = shell->captureScreen()->nudge();
        QTRY_VERIFY(nudge->isVisible());
        QLabel *link = nudge->actionLabel();
        // The label must be at least as tall as its wrapped text needs at its current width, and
        // must lie wholly inside the nudge.
        QTRY_VERIFY(link->height() >= link->heightForWidth(link->width()));
        QVERIFY(QRect(QPoint(), nudge->size()).contains(QRect(link->mapTo(nudge, QPoint()), link->size())));

        const QString text = link->text();
        // The arrow is U+2190 for right-to-left text and U+2192 otherwise, and it must be the last
        // character.
        const QChar arrow = text.isRightToLeft() ? QChar(0x2190) : QChar(0x2192);
        QVERIFY2(text.endsWith(arrow), qPrintable(text));
        // Lay the text out as the label wraps it: the last line holds more than the arrow.
        QTextLayout layout(text, link->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        QString last;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Each line is given the label's contents width, so the lines break where the label's
            // own word wrap breaks them; last keeps the final line.
            line.setLineWidth(link->contentsRect().width());
            last = text.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        // chopped(1) drops the arrow; what remains on the last line must not be blank, so the
        // arrow never stands alone on a line.
        QVERIFY2(!last.chopped(1).trimmed().isEmpty(), qPrintable(text));
    }

    // In the smallest window every card of the carousel shows its whole text, each tip of the day as
    // much as the notice and the statistics: nothing is cut off or left out behind an ellipsis. The window
    // on a screen 1024 x 700 is a little smaller than that, and the offline strip takes some of its height.
    void carouselTextShowsWhole_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("offline");
        // Three languages, each in the full smallest window online and offline, and framed on a
        // 1024 x 700 screen while offline: nine rows.
        for (const char *lang : {"de", "ar", "en"}) {
            QTest::addRow("%s 1024x700", lang) << QString::fromLatin1(lang) << QSize(1024, 700) << false;
            QTest::addRow("%s 1024x700 offline", lang) << QString::fromLatin1(lang) << QSize(1024, 700) << true;
            QTest::addRow("%s framed on a 1024x700 screen, offline", lang)
                << QString::fromLatin1(lang) << QSize(1022, 673) << true;
        }
    }
    void carouselTextShowsWhole()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(bool, offline);
        IdleRecordTab tab(lang, size);
        QVERIFY(tab.settled(lang, offline));
        HomeShell *shell = tab.shell;
        auto *carousel = qobject_cast<PromoCarousel *>(shell->captureScreen()->carousel());
        QVERIFY(carousel);
        // The automatic advance is stopped so each jumpTo stays on its page while that card is
        // checked.
        carousel->autoAdvanceTimer().stop();

        // Letters and digits only: a word is found whole whatever the runs and lines it was painted in.
        const auto letters = [](const QString &text) {
            QString out;
            for (const QChar c : text)
                if (c.isLetterOrNumber())
                    out += c;
            return out;
        };
        // Returns the first problem found: a word of the expected texts missing from the painted
        // letters, or a painted piece containing an ellipsis. It returns an empty string when the
        // card passes.
        const auto check = [&](CarouselCard *card, const QStringList &texts) {
            const QStringList painted = paintedTexts(card);
            const QString all = letters(painted.join(QString()));
            for (const QString &text : texts)
                for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    if (!letters(word).isEmpty() && !all.contains(letters(word)))
                        return QStringLiteral("%1: \"%2\" missing from %3")
                            .arg(card->objectName(), word, painted.join(QStringLiteral(" | ")));
            for (const QString &piece : painted)
                if (piece.contains(QChar(0x2026)))
                    return QStringLiteral("%1: cut at \"%2\"").arg(card->objectName(), piece);
            return QString();
        };
        // Looks up a translation key in the current UI language.
        const auto t = [](const char *key) { return AppTr::t(QString::fromLatin1(key)); };

        carousel->jumpTo(PromoCarousel::startPage - 1);
        auto *stats = qobject_cast<StatsSlide *>(carousel->cardAt(PromoCarousel::startPage - 1));
        // The width check keeps the statistics card narrow, the case in which its text has the
        // least room.
        QVERIFY(stats && stats->width() < 400);
        QString problem = check(stats, {stats->title(), t("statsEmpty"), t("statsMinutes"), t("statsViewAll")});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        carousel->jumpTo(PromoCarousel::startPage);
        auto *notices = qobject_cast<NotificationsShortcutSlide *>(carousel->cardAt(PromoCarousel::startPage));
        QVERIFY(notices);
        problem = check(notices, {t("notificationsTitle"), notices->bodyText(), notices->linkText()});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        carousel->jumpTo(PromoCarousel::startPage + 1);
        auto *tip = qobject_cast<FeatureSpotlightSlide *>(carousel->cardAt(PromoCarousel::startPage + 1));
        QVERIFY(tip);
        // For each tip i, the clock is set to noon on day i counted from the first of January of
        // the current year. Clock values are in microseconds, hence milliseconds times 1000. The
        // slide must then show tip i, whole.
        const QDate jan1(QDate::currentDate().year(), 1, 1);
        for (int i = 0; i < FeatureSpotlightSlide::tips().size(); ++i) {
            const qint64 noonUs = QDateTime(jan1.addDays(i), QTime(12, 0)).toMSecsSinceEpoch() * 1000;
            Clock::setOverride([noonUs] { return noonUs; });
            QCOMPARE(tip->tipIndex(), i);
            const FeatureSpotlightSlide::Tip &shown = FeatureSpotlightSlide::tips().at(i);
            problem = check(tip, {t("spotlightTipLabel"), AppTr::t(shown.titleKey), AppTr::t(shown.descKey)});
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CaptureScreenFitTest)
#include "capture_screen_fit_test.moc"
