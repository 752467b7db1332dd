#include "config/audio_providers.h"
#include "config/auto_stop_notifier.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/monthly_usage_notifier.h"
#include "config/note_providers.h"
#include "config/processing_providers.h"
#include "config/recording_notifier.h"
#include "config/requested_tab_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/utils/clock.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "core/utils/unawaited.h"
#include "coro_test.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/consent_declined_banner.h"
#include "presentation/capture/end_session_button.h"
#include "presentation/capture/mic_button.h"
#include "presentation/capture/mode_selector.h"
#include "presentation/capture/promo_carousel.h"
#include "presentation/capture/stats_slide.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/pickers/cloud_ai_consent_sheet.h"
#include "presentation/shared/pickers/cloud_ai_sign_in_sheet.h"
#include "queued_recording_jobs.h"
#include "services/audio_recorder.h"
#include "services/audio_service.h"
#include "services/recording_job.h"

#include <QCoroTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// A microphone without sound; start and stop take a little while, as a real one does.
class SlowRecorder : public AudioRecorder
{
public:
    QCoro::Task<bool> hasPermission() override { co_return permission; }
    QCoro::Task<void> start(RecorderConfig, QString path) override
    {
        ++starts;
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        m_path = path;
        m_recording = true;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        ++stops;
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        m_recording = false;
        co_return m_path;
    }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> resume() override { co_return; }
    bool isRecording() const override { return m_recording; }
    bool capturing() const override { return m_recording && !silent; }
    // The first samples of an input that opened silent arrive.
    void speak()
    {
        silent = false;
        Q_EMIT captureStarted();
    }

    bool permission = true;
    bool silent = false;
    int delayMs = 60;
    int starts = 0;
    int stops = 0;

private:
    QString m_path;
    bool m_recording = false;
};

struct Fixture
{
    QTemporaryDir home;
    MemorySecureStoreGuard store;
    ProviderContainer container;
    SlowRecorder *recorder;
    QMainWindow window;
    CaptureScreen *screen;
    int endSessions = 0;
    QList<RecordingJob> jobs;
    qint64 t0 = Clock::nowUs();

    Fixture()
    {
        qputenv("NORVEL_HOME_OVERRIDE", home.path().toLocal8Bit());
        auto owned = std::make_unique<SlowRecorder>();
        recorder = owned.get();
        auto pending = std::make_shared<std::unique_ptr<SlowRecorder>>(std::move(owned));
        container.overrideWith(audioServiceProvider, [pending](ProviderContainer &pc) {
            return std::make_shared<AudioService>(pc.read(audioPlatformProvider), std::move(*pending));
        });
        // A queue whose jobs only say that they came.
        catchRecordingJobs(container, jobs);
        runTask(container.read(meetingNotesProvider).ready());
        screen = new CaptureScreen(container, [this] { ++endSessions; });
        window.setCentralWidget(screen);
        window.resize(430, 900);
        window.show();
    }
    ~Fixture() { Clock::reset(); }

    RecordingNotifier &rec() { return container.read(recordingStateProvider); }
    QList<MeetingNote> notes() { return container.read(meetingNotesProvider).state().value(); }
    void setMode(TranscriptionMode m) { runTask(container.read(transcriptionModeProvider).set(m)); }
    void start()
    {
        unawaited(screen->toggleRecording());
        QTRY_VERIFY(rec().state().recording);
    }
    // Moves the wall clock on and lets the ticker see it.
    void advanceTo(int seconds)
    {
        const qint64 base = t0;
        Clock::setOverride([base, seconds] { return base + qint64(seconds) * 1'000'000 + 500'000; });
        rec().tick();
    }
    QString snack() const
    {
        SnackBar *s = SnackBar::current(screen);
        return s ? s->text() : QString();
    }
};

} // namespace

class CaptureScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The Record tab starts the speech-model download in the on-device mode: keep it off the internet.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
    }
    void init() { Clock::reset(); }

    // Until the microphone's first samples the tab says it is starting, shows no timer, and neither the
    // microphone nor the mode can be used; the session's view comes with the samples.
    void startingUntilTheFirstSamples()
    {
        Fixture f;
        f.setMode(TranscriptionMode::whisper);
        f.recorder->silent = true;
        unawaited(f.screen->toggleRecording());
        QTRY_COMPARE(f.recorder->starts, 1);
        QTRY_VERIFY(f.recorder->isRecording());
        QCOMPARE(f.screen->view(), CaptureScreen::View::starting);
        QCOMPARE(f.screen->hintLabel()->text(), AppTr::t(QStringLiteral("micStarting")));
        QVERIFY(!f.screen->timerLabel()->isVisible());
        QVERIFY(!f.screen->micButton()->isEnabled());
        QVERIFY(!f.screen->modeSelector()->isEnabled());

        f.recorder->speak();
        QTRY_COMPARE(f.screen->view(), CaptureScreen::View::recording);
        QVERIFY(f.screen->timerLabel()->isVisible());
        QCOMPARE(f.screen->timerLabel()->text(), QStringLiteral("0s"));
        QVERIFY(f.screen->micButton()->isEnabled());
    }

    // End Session from 10 s: one pending note tagged "recording", the state reset, the Notes tab asked for.
    // A second press while the stop is in flight makes no second note.
    void endSessionSavesOnePendingNote()
    {
        Fixture f;
        f.setMode(TranscriptionMode::whisper);
        f.t0 = Clock::nowUs();
        f.start();
        QCOMPARE(f.screen->view(), CaptureScreen::View::recording);
        QVERIFY(!f.screen->carousel());
        f.advanceTo(3);
        QCOMPARE(f.screen->endSessionButton()->text(), QStringLiteral("\u20687\u2069s until ready"));
        f.advanceTo(12);
        QCOMPARE(f.screen->timerLabel()->text(), QStringLiteral("12s"));
        QCOMPARE(f.screen->statusLabel()->text(), QStringLiteral("Recording (Whisper)..."));
        QCOMPARE(f.screen->endSessionButton()->text(), QStringLiteral("End Session & Save"));

        auto &usage = f.container.read(monthlyUsageProvider);
        const qint64 localBefore = usage.state().localRecordingCount;
        LogCapture log;
        f.screen->endSessionButton()->press();
        f.screen->endSessionButton()->press();
        unawaited(f.screen->toggleRecording()); // a tap while the stop runs pauses nothing
        QTRY_COMPARE(f.endSessions, 1);
        QCOMPARE(f.recorder->stops, 1);
        QVERIFY(!log.contains(QStringLiteral("[RecordingNotifier] Paused")));
        const QList<MeetingNote> notes = f.notes();
        QCOMPARE(notes.size(), 1);
        const MeetingNote &n = notes.first();
        QCOMPARE(n.tags(), QStringList{QStringLiteral("recording")});
        QVERIFY(n.processing());
        QCOMPARE(n.transcript(), QStringLiteral("Audio recording \u2014 12s"));
        QVERIFY(QRegularExpression(QStringLiteral("^Recording \\d{1,2}/\\d{1,2} \\d{1,2}:\\d\\d$"))
                    .match(*n.title())
                    .hasMatch());
        QCOMPARE(n.summary(), std::optional<QString>(QStringLiteral("Audio session recorded.")));
        QCOMPARE(n.transcriptionMode(), std::optional<QString>(QStringLiteral("whisper")));
        QCOMPARE(n.durationSeconds(), std::optional<double>(12.0));
        QVERIFY(n.localAudioPath() && n.localAudioPath()->endsWith(QStringLiteral(".wav")));
        QVERIFY(log.contains(QStringLiteral("[Capture] End session: mode=TranscriptionMode.whisper, duration=12s")));
        QVERIFY(log.contains(QStringLiteral("[Capture] Pending note saved: id=") + *n.id()));
        QTRY_COMPARE(f.jobs.size(), 1);
        const RecordingJob &job = f.jobs.first();
        QCOMPARE(job.noteId, *n.id());
        QCOMPARE(job.audioPath, n.localAudioPath());
        QCOMPARE(job.mode, TranscriptionMode::whisper);
        QCOMPARE(job.durationSeconds, 12);
        QCOMPARE(job.languageCode, QString()); // automatic detection
        QTRY_COMPARE(usage.state().localRecordingCount, localBefore + 1);
        QCOMPARE(f.rec().state().elapsedSeconds, 0);
        QCOMPARE(f.screen->view(), CaptureScreen::View::idle);
        QVERIFY(f.screen->carousel());
        // The new carousel counts the pending note.
        auto *carousel = qobject_cast<PromoCarousel *>(f.screen->carousel());
        QCOMPARE(carousel->currentPage(), PromoCarousel::startPage);
        auto *stats = qobject_cast<StatsSlide *>(carousel->cardAt(PromoCarousel::startPage - 1));
        QVERIFY(stats);
        QCOMPARE(stats->figures().count, 1);
        f.screen->endSessionButton()->press(); // nothing runs once idle
        QTest::qWait(100);
        QCOMPARE(f.notes().size(), 1);
    }

    // The auto-stop edge ends the session once, also when a press lands at the same moment.
    void autoStopRacingAPressMakesOneNote()
    {
        Fixture f;
        f.setMode(TranscriptionMode::whisper);
        runTask(f.container.read(autoStopProvider).set(120));
        f.t0 = Clock::nowUs();
        f.start();
        f.advanceTo(119);
        QVERIFY(!f.rec().state().autoStopTriggered);
        f.advanceTo(120); // raises the flag; the screen starts ending
        f.screen->endSessionButton()->press();
        f.advanceTo(121); // the flag stays up on later ticks
        QTRY_COMPARE(f.endSessions, 1);
        QTest::qWait(150);
        QCOMPARE(f.endSessions, 1);
        QCOMPARE(f.recorder->stops, 1);
        QCOMPARE(f.notes().size(), 1);
        QCOMPARE(f.notes().first().durationSeconds(), std::optional<double>(120.0));
        QCOMPARE(f.jobs.size(), 1);
    }

    // The note and its path follow the mode the recording started with, not a later change.
    void modeChangedDuringRecordingKeepsTheStartMode()
    {
        Fixture f;
        f.setMode(TranscriptionMode::whisper);
        f.t0 = Clock::nowUs();
        f.start();
        f.setMode(TranscriptionMode::gemini);
        f.advanceTo(10);
        f.screen->endSessionButton()->press();
        QTRY_COMPARE(f.endSessions, 1);
        QCOMPARE(f.notes().first().transcriptionMode(), std::optional<QString>(QStringLiteral("whisper")));
        QTRY_COMPARE(f.jobs.size(), 1);
        QCOMPARE(f.jobs.first().mode, TranscriptionMode::whisper);
    }

    void secondTapWhileStartingIsIgnored()
    {
        Fixture f;
        f.setMode(TranscriptionMode::whisper);
        unawaited(f.screen->toggleRecording());
        unawaited(f.screen->toggleRecording());
        QTRY_VERIFY(f.rec().state().recording);
        QTest::qWait(150);
        QCOMPARE(f.recorder->starts, 1);
        QVERIFY(!f.rec().state().paused);
        // Now a tap pauses and the next resumes.
        unawaited(f.screen->toggleRecording());
        QTRY_COMPARE(f.screen->view(), CaptureScreen::View::paused);
        QCOMPARE(f.screen->hintLabel()->text(), QStringLiteral("Tap to resume recording"));
        QCOMPARE(f.screen->statusLabel()->text(), QStringLiteral("Paused"));
        QVERIFY(f.screen->micButton()->isPaused());
        unawaited(f.screen->toggleRecording());
        QTRY_COMPARE(f.screen->view(), CaptureScreen::View::recording);
    }

    // Pausing and resuming keep the microphone where it is, in one column and in two.
    void micStaysPutOnPause_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("phone") << QSize(430, 900);
        QTest::newRow("desktop") << QSize(1024, 700);
        QTest::newRow("wide") << QSize(1280, 800);
    }
    void micStaysPutOnPause()
    {
        QFETCH(QSize, window);
        Fixture f;
        f.setMode(TranscriptionMode::whisper);
        f.window.resize(window);
        f.start();
        // The recording view is laid out once the state has reached the screen.
        QTRY_COMPARE(f.screen->view(), CaptureScreen::View::recording);
        // Where the microphone is once the screen is laid out: a scroll area's content follows its layout
        // an event later, so passes run until one moves nothing.
        const auto micAt = [&f] {
            QWidget *mic = f.screen->micButton();
            QRect at;
            QRect before;
            do {
                before = at;
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
                at = QRect(mic->mapTo(&f.window, QPoint(0, 0)), mic->size());
            } while (at != before);
            return at;
        };
        const QRect recording = micAt();
        unawaited(f.screen->toggleRecording());
        QTRY_COMPARE(f.screen->view(), CaptureScreen::View::paused);
        QCOMPARE(micAt(), recording);
        unawaited(f.screen->toggleRecording());
        QTRY_COMPARE(f.screen->view(), CaptureScreen::View::recording);
        QCOMPARE(micAt(), recording);
    }

    void cancelDiscardsWithoutANote()
    {
        Fixture f;
        f.setMode(TranscriptionMode::whisper);
        f.t0 = Clock::nowUs();
        f.start();
        f.advanceTo(15);
        f.screen->cancelButton()->click();
        QTRY_COMPARE(f.screen->view(), CaptureScreen::View::idle);
        QCOMPARE(f.rec().state().elapsedSeconds, 0);
        QTest::qWait(100);
        QVERIFY(f.notes().isEmpty());
        QCOMPARE(f.endSessions, 0);
    }

    void startFailureShowsTheRecordersMessage()
    {
        Fixture f;
        f.setMode(TranscriptionMode::whisper);
        f.recorder->permission = false;
        runTask(f.screen->toggleRecording());
        QCOMPARE(f.snack(), QStringLiteral("Microphone permission denied"));
        QCOMPARE(f.screen->view(), CaptureScreen::View::idle);
    }

    // A stored "no" to cloud AI stops a cloud start before any sheet opens.
    void declinedConsentStopsACloudStart()
    {
        Fixture f;
        f.setMode(TranscriptionMode::gemini);
        runTask(f.container.read(cloudAiConsentProvider).set(false));
        runTask(f.screen->toggleRecording());
        QCOMPARE(f.snack(), QStringLiteral("Cloud AI is off. Enable it in Settings or pick an on-device mode."));
        QCOMPARE(f.recorder->starts, 0);
        QVERIFY(!f.window.findChild<CloudAiConsentSheet *>());
        QVERIFY(!f.window.findChild<CloudAiSignInSheet *>());
        // The declined banner leads to the More tab, where the consent setting lives.
        QVERIFY(f.screen->consentBanner()->isVisible());
        f.screen->consentBanner()->settingsButton()->click();
        QCOMPARE(f.container.read(requestedTabProvider).state(), 2);
    }

    // The cloud mode asks through the app's own consent and sign-in sheets; without a yes and a sign-in,
    // or the on-device fallback, nothing records.
    void cloudModeAsksThroughTheSheets()
    {
        {
            Fixture f;
            f.setMode(TranscriptionMode::gemini);
            unawaited(f.screen->toggleRecording());
            CloudAiConsentSheet *consent = nullptr;
            QTRY_VERIFY((consent = f.window.findChild<CloudAiConsentSheet *>()) && consent->isVisible());
            consent->declineButton()->click();
            QTRY_COMPARE(
                f.snack(),
                QStringLiteral("Cloud AI not enabled. Pick Whisper or live STT, or enable Cloud AI in Settings."));
            QCOMPARE(f.container.read(cloudAiConsentProvider).state(), std::optional<bool>(false));
            QCOMPARE(f.recorder->starts, 0);
        }
        Fixture f;
        f.setMode(TranscriptionMode::gemini);
        runTask(f.container.read(cloudAiConsentProvider).set(true));
        bool done = false;
        auto task = flagWhenDone(f.screen->toggleRecording(), &done);
        CloudAiSignInSheet *signIn = nullptr;
        QTRY_VERIFY((signIn = f.window.findChild<CloudAiSignInSheet *>()) && signIn->isVisible());
        BottomSheet::of(signIn)->dismiss();
        QTRY_VERIFY(done);
        QCOMPARE(f.recorder->starts, 0);
        QVERIFY(f.snack().isEmpty());
        QCOMPARE(f.container.read(transcriptionModeProvider).state(), TranscriptionMode::gemini);

        unawaited(f.screen->toggleRecording());
        QTRY_VERIFY((signIn = f.window.findChild<CloudAiSignInSheet *>()) && signIn->isVisible());
        QVERIFY(signIn->fallbackButton());
        signIn->fallbackButton()->click();
        QTRY_VERIFY(f.rec().state().recording);
        QCOMPARE(f.container.read(transcriptionModeProvider).state(), TranscriptionMode::whisper);
        const auto path = f.container.read(audioServiceProvider).currentPath();
        QVERIFY(path && path->endsWith(QStringLiteral(".wav")));
    }

    // A screen closed under the consent sheet asks nothing more: the start finds nobody signed in, opens no
    // sign-in sheet and records nothing.
    void screenClosedUnderTheConsentSheet()
    {
        Fixture f;
        f.setMode(TranscriptionMode::gemini);
        bool done = false;
        auto task = flagWhenDone(f.screen->toggleRecording(), &done);
        CloudAiConsentSheet *consent = nullptr;
        QTRY_VERIFY((consent = f.window.findChild<CloudAiConsentSheet *>()) && consent->isVisible());
        delete f.screen;
        consent->acceptButton()->click();
        QTRY_VERIFY(done);
        QCOMPARE(f.container.read(cloudAiConsentProvider).state(), std::optional<bool>(true));
        QVERIFY(!f.window.findChild<CloudAiSignInSheet *>());
        QCOMPARE(f.recorder->starts, 0);
    }
};

QTEST_MAIN(CaptureScreenTest)
#include "capture_screen_test.moc"
