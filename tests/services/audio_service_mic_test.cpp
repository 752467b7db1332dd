/*
 * Drives AudioService end to end against a virtual microphone: initTestCase synthesises a short
 * speech clip, and each test records while that clip is played into the mic. The tests check the
 * WAV written in whisper mode (place, name, permissions, format, header sizes, content and level
 * signal) and the AAC M4A written in cloud mode. They also check that paused time is left out,
 * that a suspended input blocks neither the start nor the stop of a recording, and that a process
 * can exit normally while such an input is still opening. Each test builds its own service over a
 * fresh FakeAudioPlatform.
 */
#include "audio_fixtures.h"
#include "coro_test.h"
#include "fake_audio_platform.h"
#include "file_mode.h"
#include "log_capture.h"
#include "services/audio_service.h"
#include "services/qt_audio_recorder.h"
#include "services/wav_reader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

// Records from the virtual microphone that the test environment feeds with speech.
class AudioServiceMicTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Speech clip written once in initTestCase and replayed by each test.
    QString m_speech;

private Q_SLOTS:
    void initTestCase()
    {
        // A desktop session's usual umask: recordings must still be private.
        ::umask(022);
        // Points the service's home at the temporary folder, so recordings land under it.
        qputenv("NORVEL_HOME_OVERRIDE", m_home.path().toUtf8());
        m_speech = m_home.filePath("speech.wav");
        QVERIFY(AudioFixtures::speak("Good morning everyone. This is the weekly planning meeting. "
                                     "We will talk about the budget and the release.",
                                     m_speech));
    }

    void whisperModeWritesA16kMonoWav()
    {
        FakeAudioPlatform platform;
        AudioService audio(platform);
        QList<double> bars;
        connect(&audio, &AudioService::amplitude, this, [&](double v) { bars.append(v); });
        LogCapture log;
        QElapsedTimer clock;
        // true selects the 16 kHz mono WAV output; the clock starts after the start returns, so
        // the file's length can be compared with the time actually recorded.
        runTask(audio.startRecording(true));
        clock.start();
        QVERIFY(audio.isRecording());
        QVERIFY(AudioFixtures::playIntoMic(m_speech));
        QTest::qWait(300);
        const auto path = runTask(audio.stopRecording());
        const double wallSeconds = clock.elapsed() / 1000.0;
        QVERIFY(path);
        QVERIFY(log.contains("[AudioService] Recording WAV to: " + *path));
        QVERIFY(log.contains("[AudioService] File exists, size: "));

        const QFileInfo fi(*path);
        QCOMPARE(fi.absolutePath(), QDir(m_home.filePath("documents")).absolutePath());
        // The name is recording_ followed by exactly 13 digits.
        QVERIFY(QRegularExpression("^recording_[0-9]{13}\\.wav$").match(fi.fileName()).hasMatch());
        // These must be 0600 and 0700 despite the 022 umask, which would otherwise give 0644 and
        // 0755.
        QCOMPARE(fileMode(*path), 0600);
        QCOMPARE(fileMode(fi.absolutePath()), 0700);
        QCOMPARE(AudioFixtures::run("soxi", {"-r", *path}), QString("16000"));
        QCOMPARE(AudioFixtures::run("soxi", {"-c", *path}), QString("1"));
        QCOMPARE(AudioFixtures::run("soxi", {"-b", *path}), QString("16"));
        const double seconds = AudioFixtures::run("soxi", {"-D", *path}).toDouble();
        // The recorded length must be within 2 s of the wall time between start and stop.
        QVERIFY2(qAbs(seconds - wallSeconds) < 2.0, qPrintable(QString("%1 vs %2").arg(seconds).arg(wallSeconds)));

        // Both sizes describe the file exactly.
        QFile f(*path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(44);
        // Offset 4 holds the RIFF size (file size minus 8 bytes), and offset 40 holds the data
        // size (file size minus the 44-byte header).
        QCOMPARE(qint64(WavReader::u32(head.constData() + 4)), fi.size() - 8);
        QCOMPARE(qint64(WavReader::u32(head.constData() + 40)), fi.size() - 44);

        // The speech is in the file and the level followed it.
        const WavAudio a = WavReader::read(*path);
        QVERIFY2(AudioFixtures::rms(a.data) > 0.01, "recording is silent");
        // The level signal must have fired more than 30 times, gone above 20 at least once, and
        // stayed within the bar range 4 to 48.
        QVERIFY(bars.size() > 30);
        QVERIFY(*std::max_element(bars.begin(), bars.end()) > 20.0);
        for (double b : bars)
            QVERIFY(b >= 4.0 && b <= 48.0);
    }

    void cloudModeWritesAMonoAacM4a()
    {
        FakeAudioPlatform platform;
        AudioService audio(platform);
        // false selects the compressed M4A output.
        runTask(audio.startRecording(false));
        QVERIFY(AudioFixtures::playIntoMic(m_speech));
        QTest::qWait(300);
        const auto path = runTask(audio.stopRecording());
        QVERIFY(path);
        QVERIFY(path->endsWith(".m4a"));
        QCOMPARE(fileMode(*path), 0600);
        const QString probe
            = AudioFixtures::run("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", *path});
        const QJsonObject json = QJsonDocument::fromJson(probe.toUtf8()).object();
        const QJsonArray streams = json["streams"].toArray();
        QCOMPARE(streams.size(), 1);
        const QJsonObject s = streams[0].toObject();
        QCOMPARE(s["codec_name"].toString(), QString("aac"));
        QCOMPARE(s["profile"].toString(), QString("LC"));
        QCOMPARE(s["sample_rate"].toString(), QString("44100"));
        QCOMPARE(s["channels"].toInt(), 1);
        QVERIFY(json["format"].toObject()["format_name"].toString().contains("mp4"));
        // The whole recording decodes (fragments included).
        const QString decoded
            = AudioFixtures::run("ffprobe",
                                 {"-v", "error", "-count_packets", "-select_streams", "a:0", "-show_entries",
                                  "stream=nb_read_packets", "-of", "csv=p=0", *path});
        // Each AAC packet holds 1024 samples, so more than 5 × 44100 / 1024 ≈ 215 packets means
        // over five seconds were decoded.
        QVERIFY2(decoded.toInt() > 5.0 * 44100 / 1024, qPrintable(decoded));
    }

    void pausedTimeIsNotRecorded()
    {
        FakeAudioPlatform platform;
        AudioService audio(platform);
        runTask(audio.startRecording(true));
        // Two seconds are recorded before the pause and two after it.
        QTest::qWait(2000);
        runTask(audio.pauseRecording());
        QVERIFY(audio.isPaused());
        QVERIFY(AudioFixtures::playIntoMic(m_speech)); // ~6 s of speech while paused
        runTask(audio.resumeRecording());
        QTest::qWait(2000);
        const auto path = runTask(audio.stopRecording());
        QVERIFY(path);
        const double seconds = AudioFixtures::run("soxi", {"-D", *path}).toDouble();
        // About 4 s recorded (less the input's start-up latency); the 6 s of speech during the pause would
        // make it about 10.
        QVERIFY2(seconds > 1.5 && seconds < 6.5, qPrintable(QString::number(seconds)));
    }

    // A suspended input holds the sound system's start until it is resumed. The recording's start does not
    // wait for it and a stop lets it go; once the input is back, the held start ends and the next recording
    // hears the input.
    void suspendedInputHoldsNoCall()
    {
        FakeAudioPlatform platform;
        AudioService audio(platform);
        {
            // The input stays suspended inside this block; after the block, the test waits for the
            // held start to end.
            SuspendedMic suspended(15000);
            QVERIFY(suspended.suspended());
            QElapsedTimer clock;
            clock.start();
            runTask(audio.startRecording(true));
            // The start must return within 3 s even though the input has not opened.
            QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(audio.isRecording());
            // The recording counts as begun, but nothing is captured yet and one input open is
            // still pending.
            QVERIFY(!audio.capturing());
            QCOMPARE(QtAudioRecorder::inputsOpening(), 1);
            clock.restart();
            const auto path = runTask(audio.stopRecording());
            // Stopping must not wait for the held open either, so it must take under 1 s.
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(path);
            QCOMPARE(QFileInfo(*path).size(), 44); // the header alone
            QVERIFY(QFile::remove(*path));
        }
        // Once the input is back, the pending open must finish within 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(QtAudioRecorder::inputsOpening(), 0, 5000);

        runTask(audio.startRecording(true));
        // The next recording must begin capturing within 5 s, and its file must not be silent.
        QTRY_VERIFY_WITH_TIMEOUT(audio.capturing(), 5000);
        QVERIFY(AudioFixtures::playIntoMic(m_speech));
        QTest::qWait(300);
        const auto path = runTask(audio.stopRecording());
        QVERIFY(path);
        QVERIFY2(AudioFixtures::rms(WavReader::read(*path).data) > 0.01, "recording is silent");
    }

    // The program ends normally, with its own status, while the input's start is still held.
    void programEndsWhileTheInputStartIsHeld()
    {
        SuspendedMic suspended(15000);
        QVERIFY(suspended.suspended());
        QProcess helper;
        // The helper binary runs as a separate process while the input is suspended, and it must
        // finish within 10 s.
        helper.start(QStringLiteral(NORVEL_BINARY_DIR "/tests/mic_start_helper"));
        QVERIFY(helper.waitForFinished(10000));
        // It must print OPENING, exit normally rather than crash, and report its own exit code 3.
        QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()).trimmed(), QStringLiteral("OPENING"));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 3);
    }
};

QTEST_GUILESS_MAIN(AudioServiceMicTest)
#include "audio_service_mic_test.moc"
