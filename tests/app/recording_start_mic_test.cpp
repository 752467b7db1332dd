#include "audio_fixtures.h"
#include "core/utils/app_paths.h"
#include "core/utils/deployment.h"
#include "core/utils/formatters.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "entry_program.h"
#include "faulty_keychain.h"
#include "memory_secure_store.h"
#include "presentation/capture/capture_controller.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/mic_button.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/shell/home_shell.h"
#include "services/qt_audio_recorder.h"
#include "services/wav_reader.h"
#include "wav_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace norvel;
using namespace norvel::test;

namespace {

// Whether the notes' jobs have all ended (here without a speech model, so they end at once); a job must not
// outlive the program it runs in.
bool nothingProcessing()
{
    const QJsonArray notes = notesOnDisk();
    return std::none_of(notes.begin(), notes.end(),
                        [](const QJsonValue &n) { return n.toObject().value(QStringLiteral("processing")).toBool(); });
}

QStringList recordingFiles()
{
    return QDir(AppPaths::documentsDir()).entryList({QStringLiteral("recording_*")}, QDir::Files, QDir::Name);
}

// Seconds of the file's 10-ms windows that carry the test tone rather than silence.
double toneSeconds(const WavAudio &audio)
{
    const int window = audio.sampleRate / 100;
    const QByteArray &pcm = audio.data;
    int loud = 0;
    for (qsizetype start = 0; start + window * 2 <= pcm.size(); start += window * 2) {
        if (AudioFixtures::rms(pcm.mid(start, window * 2)) > 0.1)
            ++loud;
    }
    return loud / 100.0;
}

} // namespace

// Starting a recording from the Record tab, with the real recorder on the virtual microphone.
class RecordingStartMicTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tone;
    static constexpr double toneLength = 2.0;

private Q_SLOTS:
    void initTestCase()
    {
        // The Record tab starts the speech-model download in the on-device mode: keep it off the internet.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
        m_tone = m_dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(WavFixture::write(
            m_tone, WavFixture::pcmFile(1, 16000, 16, AudioFixtures::tone(toneLength, 16000, 0.5, 1000))));
    }

    // Each case in its own folders.
    void init()
    {
        const QString home = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        qputenv("NORVEL_HOME_OVERRIDE", home.toLocal8Bit());
    }

    // The input opens a while after the tap. Until it delivers, the tab says it is starting and shows
    // no timer; a sound played from the moment the timer shows 0:00 is in the file whole, and the note is
    // as long as the file's audio.
    void nothingAfterTheTimersStartIsLost()
    {
        MemorySecureStoreGuard store;
        store.store->entries.insert(PrefKeys::onboardingSeen, QStringLiteral("true"));
        store.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        store.store->entries.insert(PrefKeys::transcriptionMode, QStringLiteral("whisper"));
        EntryProgram p;
        QTRY_VERIFY_WITH_TIMEOUT(p.shell(), 10000);
        CaptureScreen *capture = p.shell()->captureScreen();
        CaptureController &controller = capture->controller();
        QTRY_COMPARE(controller.mode(), TranscriptionMode::whisper);

        QList<CaptureController::View> views;
        QString firstTimer;
        QProcess play;
        auto stopPlaying = qScopeGuard([&] {
            play.kill();
            play.waitForFinished();
        });
        connect(&controller, &CaptureController::changed, this, [&] {
            const CaptureController::View v = controller.view();
            if (!views.isEmpty() && views.last() == v)
                return;
            views.append(v);
            if (v == CaptureController::View::recording) {
                firstTimer = capture->timerLabel()->text();
                play.start(QStringLiteral("paplay"), {QStringLiteral("--device=norvel_speaker"), m_tone});
            }
        });
        MicButton *mic = capture->micButton();
        QTest::mouseClick(mic, Qt::LeftButton, {}, mic->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(controller.recording().recording, 15000);
        const qsizetype starting = views.indexOf(CaptureController::View::starting);
        QVERIFY(starting >= 0 && starting < views.indexOf(CaptureController::View::recording));
        QCOMPARE(firstTimer, formatBufferDuration(0));
        QTRY_VERIFY_WITH_TIMEOUT(play.state() == QProcess::NotRunning, 15000);
        QCOMPARE(play.exitCode(), 0);
        // The tail of the tone has come through the sound server once the level falls back to silence.
        QTRY_VERIFY_WITH_TIMEOUT(controller.recording().waveAmplitudes.last() == RecordingState::restingBar, 15000);
        runTask(controller.endSession());

        QTRY_COMPARE_WITH_TIMEOUT(notesOnDisk().size(), 1, 10000);
        const QJsonObject note = notesOnDisk().first().toObject();
        const QString path = note.value(QStringLiteral("localAudioPath")).toString();
        const WavAudio audio = WavReader::read(path);
        QCOMPARE(audio.sampleRate, 16000);
        const double heard = toneSeconds(audio);
        QVERIFY2(heard >= toneLength - 0.02, qPrintable(QStringLiteral("%1 s of the tone in the file").arg(heard)));
        const double seconds = double(audio.frameCount()) / audio.sampleRate;
        const double noted = note.value(QStringLiteral("duration_seconds")).toDouble();
        QVERIFY2(std::abs(noted - seconds) < 1e-6,
                 qPrintable(QStringLiteral("%1 s for %2 s of audio").arg(noted).arg(seconds)));
        QTRY_VERIFY_WITH_TIMEOUT(nothingProcessing(), 30000);
    }

    // A locked keychain holds the answers the recovery at launch waits for. A tap meanwhile leaves the
    // microphone closed, saying it is starting; once the recovery has made the crashed run's note, the
    // session starts and keeps its own breadcrumb, and it becomes a note of its own.
    void startWaitsForTheRecoveryAtLaunch()
    {
        FaultyKeychainGuard keychain;
        std::shared_ptr<SecureStoreBackend> real = keychain.keychain->real;
        QVERIFY(QDir().mkpath(AppPaths::documentsDir()));
        const QString crashed = AppPaths::documentsDir() + QStringLiteral("/recording_1700000000000.wav");
        QVERIFY(WavFixture::write(crashed, WavFixture::pcmFile(1, 16000, 16, AudioFixtures::tone(1.0, 16000, 0.5))));
        runTask(real->write(PrefKeys::onboardingSeen, QStringLiteral("true")));
        runTask(real->write(PrefKeys::tutorialMainCompleted, QStringLiteral("true")));
        runTask(real->write(PrefKeys::transcriptionMode, QStringLiteral("whisper")));
        runTask(real->write(PrefKeys::crashRecoveryAudio, crashed));
        runTask(real->write(PrefKeys::crashRecoveryDuration, QStringLiteral("0")));
        keychain.keychain->holdKeys = {PrefKeys::crashRecoveryAudio, PrefKeys::crashRecoveryDuration};

        EntryProgram p;
        QTRY_VERIFY_WITH_TIMEOUT(p.shell(), 10000);
        CaptureController &controller = p.shell()->captureScreen()->controller();
        QTRY_COMPARE(controller.mode(), TranscriptionMode::whisper);
        MicButton *mic = p.shell()->captureScreen()->micButton();
        QTest::mouseClick(mic, Qt::LeftButton, {}, mic->rect().center());
        QTRY_COMPARE(controller.view(), CaptureController::View::starting);
        QVERIFY(!mic->isEnabled());
        // Time enough for an input to open; none may while the recovery waits.
        QTest::qWait(500);
        QCOMPARE(recordingFiles(), QStringList{QFileInfo(crashed).fileName()});
        QCOMPARE(controller.view(), CaptureController::View::starting);

        keychain.keychain->release();
        QTRY_VERIFY_WITH_TIMEOUT(controller.recording().recording, 15000);
        QCOMPARE(notesOnDisk().size(), 1);
        QCOMPARE(notesOnDisk().first().toObject().value(QStringLiteral("localAudioPath")).toString(), crashed);
        const QStringList files = recordingFiles();
        QCOMPARE(files.size(), 2);
        const QString recording = AppPaths::documentsDir() + QLatin1Char('/') + files.last();
        QTRY_COMPARE(runTask(real->read(PrefKeys::crashRecoveryAudio)), std::optional<QString>(recording));

        runTask(controller.endSession());
        QTRY_COMPARE_WITH_TIMEOUT(notesOnDisk().size(), 2, 10000);
        QStringList audio;
        for (const QJsonValue &n : notesOnDisk())
            audio << n.toObject().value(QStringLiteral("localAudioPath")).toString();
        audio.sort();
        QCOMPARE(audio, (QStringList{crashed, recording}));
        QTRY_VERIFY_WITH_TIMEOUT(nothingProcessing(), 30000);
    }

    // With the input suspended the sound system holds its start. The window keeps answering and says it is
    // starting; after the time limit the start fails with its message and leaves no file. The window then
    // closes while a second start is still held.
    void suspendedMicrophoneLeavesTheWindowAnswering()
    {
        MemorySecureStoreGuard store;
        store.store->entries.insert(PrefKeys::onboardingSeen, QStringLiteral("true"));
        store.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        store.store->entries.insert(PrefKeys::transcriptionMode, QStringLiteral("whisper"));
        SuspendedMic suspended(30000);
        QVERIFY(suspended.suspended());
        EntryProgram p;
        QTRY_VERIFY_WITH_TIMEOUT(p.shell(), 10000);
        CaptureScreen *capture = p.shell()->captureScreen();
        CaptureController &controller = capture->controller();
        QTRY_COMPARE(controller.mode(), TranscriptionMode::whisper);

        // The longest time the loop did not turn, from the tap to the failure.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        MicButton *mic = capture->micButton();
        ticker.start(50);
        sinceTick.start();
        QTest::mouseClick(mic, Qt::LeftButton, {}, mic->rect().center());
        QTRY_COMPARE(controller.view(), CaptureController::View::starting);
        QCOMPARE(capture->hintLabel()->text(), QStringLiteral("Starting the microphone\u2026"));
        QTRY_COMPARE_WITH_TIMEOUT(SnackBar::current(capture) ? SnackBar::current(capture)->text() : QString(),
                                  QStringLiteral("Failed to start recording: No sound came from the audio "
                                                 "input within 10 s"),
                                  15000);
        ticker.stop();
        QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
        QCOMPARE(controller.view(), CaptureController::View::idle);
        QCOMPARE(recordingFiles(), QStringList());

        QTest::mouseClick(mic, Qt::LeftButton, {}, mic->rect().center());
        QTRY_COMPARE(controller.view(), CaptureController::View::starting);
        QTimer::singleShot(0, p.window, [w = p.window] { w->windowHandle()->close(); });
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!p.window->isVisible());

        suspended.resume();
        QTRY_COMPARE_WITH_TIMEOUT(QtAudioRecorder::inputsOpening(), 0, 5000);
    }
};

QTEST_MAIN(RecordingStartMicTest)
#include "recording_start_mic_test.moc"
