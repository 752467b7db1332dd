#include "core/utils/app_paths.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "entry_program.h"
#include "memory_secure_store.h"
#include "presentation/capture/capture_controller.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/mic_button.h"
#include "presentation/shared/shell/home_shell.h"
#include "services/wav_reader.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

// The window closed while the microphone records, with the real recorder on the virtual microphone.
class CloseWhileRecordingMicTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_speech;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("NORVEL_HOME_OVERRIDE", m_home.path().toUtf8());
        // The Record tab starts the speech-model download in the on-device mode: keep it off the internet.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
        // The virtual microphone hears only what is played into it.
        m_speech = m_home.filePath(QStringLiteral("speech.wav"));
        QCOMPARE(QProcess::execute(QStringLiteral("espeak-ng"),
                                   {QStringLiteral("-w"), m_speech,
                                    QStringLiteral("We close the window while this is still being recorded, "
                                                   "and the recording must come back at the next start.")}),
                 0);
    }

    // The program ends without a crash; its recording is finished on disk and comes back at the next
    // start as a note whose length is the audio's.
    void closingKeepsTheRecording()
    {
        MemorySecureStoreGuard store;
        store.store->entries.insert(PrefKeys::onboardingSeen, QStringLiteral("true"));
        store.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        store.store->entries.insert(PrefKeys::transcriptionMode, QStringLiteral("whisper"));
        // A breadcrumb left by an older run whose file is gone: its removal shows that the start-up
        // recovery has looked, so it cannot take the breadcrumb of the recording made here.
        store.store->entries.insert(PrefKeys::crashRecoveryAudio,
                                    AppPaths::documentsDir() + QStringLiteral("/recording_1.wav"));
        QString path;
        {
            EntryProgram p;
            QTRY_VERIFY_WITH_TIMEOUT(p.shell(), 10000);
            CaptureScreen *capture = p.shell()->captureScreen();
            QTRY_COMPARE(capture->controller().mode(), TranscriptionMode::whisper);
            QTRY_VERIFY(store.store->removed.contains(PrefKeys::crashRecoveryAudio));
            QProcess play;
            play.start(QStringLiteral("paplay"), {QStringLiteral("--device=norvel_speaker"), m_speech});
            auto stopPlaying = qScopeGuard([&] {
                play.kill();
                play.waitForFinished();
            });
            MicButton *mic = capture->micButton();
            QTest::mouseClick(mic, Qt::LeftButton, {}, mic->rect().center());
            QTRY_VERIFY_WITH_TIMEOUT(capture->controller().recording().recording, 10000);
            QTRY_VERIFY(store.store->entries.contains(PrefKeys::crashRecoveryAudio));
            path = store.store->entries.value(PrefKeys::crashRecoveryAudio);
            // Over a second of sound on disk, so the audio is longer than the ticker's whole seconds.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 44 + 16000 * 2 * 5 / 4, 15000);

            // Closed as the window manager closes it, with the program's own event loop running until the
            // last window has gone.
            QTimer::singleShot(0, p.window, [w = p.window] { w->windowHandle()->close(); });
            QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(1); });
            QCOMPARE(QApplication::exec(), 0);
            QVERIFY(!p.window->isVisible());
        }
        const WavAudio audio = WavReader::read(path);
        QVERIFY(audio.sampleRate > 0);
        const double seconds = double(audio.frameCount()) / audio.sampleRate;
        QVERIFY2(seconds > 1.2, qPrintable(QString::number(seconds)));

        EntryProgram next;
        QTRY_COMPARE_WITH_TIMEOUT(notesOnDisk().size(), 1, 10000);
        const QJsonObject note = notesOnDisk().first().toObject();
        QCOMPARE(note.value(QStringLiteral("localAudioPath")).toString(), path);
        const double noted = note.value(QStringLiteral("duration_seconds")).toDouble();
        QVERIFY2(qAbs(noted - seconds) < 0.01,
                 qPrintable(QStringLiteral("%1 s for %2 s of audio").arg(noted).arg(seconds)));
        // The record goes only once the save of its note is confirmed, which may come after the file shows it.
        QTRY_VERIFY_WITH_TIMEOUT(!store.store->entries.contains(PrefKeys::crashRecoveryAudio), 10000);
    }
};

QTEST_MAIN(CloseWhileRecordingMicTest)
#include "close_while_recording_mic_test.moc"
