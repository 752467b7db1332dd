#include "audio_fixtures.h"
#include "config/note_providers.h"
#include "config/recording_language_notifier.h"
#include "config/recording_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "scripted_recording_ui.h"
#include "services/recording_session_service.h"
#include "services/wav_reader.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace norvel;
using namespace norvel::test;

// The recorder runs in a helper process, so it can be killed like a crashed program; the breadcrumbs live
// in the real keychain both processes share.
class RecordingCrashMicTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    static QString helper() { return QStringLiteral(NORVEL_BINARY_DIR "/tests/record_helper"); }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("NORVEL_HOME_OVERRIDE", m_home.path());
        return e;
    }

    static QString waitForLine(QProcess &p, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!p.canReadLine() && p.state() != QProcess::NotRunning && t.elapsed() < timeoutMs)
            p.waitForReadyRead(100);
        return QString::fromUtf8(p.readLine()).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("NORVEL_HOME_OVERRIDE", m_home.path().toUtf8());
        qputenv("NORVEL_KEYCHAIN_SERVICE",
                ("norvel-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces)).toUtf8());
        QVERIFY(QFileInfo::exists(helper()));
    }

    // A failed test must not leave its breadcrumbs to the next one.
    void init()
    {
        runTask(secureStorage().remove(PrefKeys::crashRecoveryAudio));
        runTask(secureStorage().remove(PrefKeys::crashRecoveryDuration));
    }

    void killedWhisperRecordingIsRecovered()
    {
        const QString tone = m_home.filePath("tone.wav");
        QCOMPARE(QProcess::execute("sox",
                                   {"-n", "-r", "16000", "-c", "1", tone, "synth", "14", "sine", "440", "vol", "0.5"}),
                 0);
        QProcess rec;
        rec.setProcessEnvironment(env());
        rec.start(helper(), {"whisper"});
        const QString line = waitForLine(rec, 15000);
        QVERIFY2(line.startsWith("STARTED "), qPrintable(line));
        const QString path = line.mid(8);

        QProcess play;
        play.start("paplay", {"--device=norvel_speaker", tone});
        QTest::qWait(11500); // past the 10-second breadcrumb, with time for the keychain to store it
        rec.kill(); // SIGKILL: no chance to finish the file
        QVERIFY(rec.waitForFinished(5000));
        play.kill();
        play.waitForFinished(5000);

        QCOMPARE(AudioFixtures::run("soxi", {"-r", path}), QString("16000"));
        const double seconds = AudioFixtures::run("soxi", {"-D", path}).toDouble();
        QVERIFY2(qAbs(seconds - 10.5) < 2.0, qPrintable(QString::number(seconds)));

        ProviderContainer next;
        RecordingNotifier &recorder = next.read(recordingStateProvider);
        const RecordsRead recovered = runTask(recorder.readRecords());
        QVERIFY(!recovered.failed);
        QCOMPARE(recovered.records.size(), 1);
        QCOMPARE(recovered.records[0].path, path);
        QCOMPARE(recovered.records[0].seconds, 10);
        runTask(recorder.release(path));
        QCOMPARE(runTask(secureStorage().read(PrefKeys::crashRecoveryAudio)), std::nullopt);
        QCOMPARE(runTask(secureStorage().read(PrefKeys::crashRecoveryDuration)), std::nullopt);
        QVERIFY(runTask(recorder.readRecords()).records.isEmpty());
    }

    // Fragments make a cut-off M4A playable up to its last finished fragment.
    void killedCloudRecordingStillPlays()
    {
        QProcess rec;
        rec.setProcessEnvironment(env());
        rec.start(helper(), {"gemini"});
        const QString line = waitForLine(rec, 15000);
        QVERIFY2(line.startsWith("STARTED "), qPrintable(line));
        const QString path = line.mid(8);
        QVERIFY(path.endsWith(".m4a"));
        QTest::qWait(7000);
        rec.kill();
        QVERIFY(rec.waitForFinished(5000));
        const QString packets
            = AudioFixtures::run("ffprobe",
                                 {"-v", "error", "-count_packets", "-select_streams", "a:0", "-show_entries",
                                  "stream=codec_name,sample_rate,nb_read_packets", "-of", "csv=p=0", path});
        const QStringList f = packets.split(',');
        QCOMPARE(f.value(0), QString("aac"));
        QCOMPARE(f.value(1), QString("44100"));
        // Of the 7 s, the input's start-up latency and the unfinished last fragment are lost; the rest
        // decodes (1024 samples a packet).
        QVERIFY2(f.value(2).toInt() > 2.0 * 44100 / 1024, qPrintable(packets));
    }

    // The disk stops taking the recording: the session ends within a second of the first failed write,
    // as End Session would end it, the user is told why, and the note keeps the audio written until then.
    // The write fails through the fault seam, or on a real disk that fills up (a small tmpfs mounted over
    // the recordings folder, where the test may mount one).
    void failedWriteEndsTheSessionWithTheAudioSoFar_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("roomKiB"); // 0: the seam fails a write; else free space on a full tmpfs
        QTest::newRow("whisper") << int(TranscriptionMode::whisper) << 0;
        QTest::newRow("cloud") << int(TranscriptionMode::gemini) << 0;
        QTest::newRow("whisper, disk full") << int(TranscriptionMode::whisper) << 48;
        QTest::newRow("cloud, disk full") << int(TranscriptionMode::gemini) << 24;
    }
    void failedWriteEndsTheSessionWithTheAudioSoFar()
    {
        QFETCH(int, mode);
        QFETCH(int, roomKiB);
        const QString recordings = m_home.filePath("documents");
        QDir().mkpath(recordings);
        if (roomKiB > 0) {
            if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=128k,mode=0700", "tmpfs", recordings}) != 0)
                QSKIP("mounting a tmpfs is not allowed here");
            QFile filler(recordings + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            QCOMPARE(filler.write(QByteArray((128 - roomKiB) * 1024, 'x')), qint64((128 - roomKiB) * 1024));
        }
        auto unmount = qScopeGuard([&] {
            if (roomKiB > 0)
                QProcess::execute("umount", {recordings});
        });
        ProviderContainer c;
        runTask(c.read(meetingNotesProvider).ready());
        runTask(c.read(transcriptionModeProvider).set(TranscriptionMode(mode)));
        QList<RecordingJob> jobs;
        RecordingSessionService::Environment env;
        env.cloudAiConsent = [] { return std::optional<bool>(true); };
        env.isSignedIn = [] { return true; };
        env.setMode = [](TranscriptionMode) -> QCoro::Task<void> { co_return; };
        env.createNote = [&c](MeetingNote note) { return c.read(meetingNotesProvider).createNote(std::move(note)); };
        env.notesOnDisk = [&c] { return c.read(meetingNoteRepositoryProvider).changesOnDisk(); };
        env.holdsAudio = [&c](const QString &path) { return c.read(meetingNoteRepositoryProvider).holdsAudio(path); };
        env.countRecording = [](UsageSource) {};
        env.usesProxy = [] { return true; };
        env.enqueue = [&jobs](RecordingJob job) { jobs.append(std::move(job)); };
        auto &recorder = c.read(recordingStateProvider);
        RecordingSessionService session(recorder, c.read(transcriptionModeProvider), c.read(recordingLanguageProvider),
                                        std::move(env));
        QSignalSpy ended(&session, &RecordingSessionService::sessionEnded);

        const QString tone = m_home.filePath("tone6.wav");
        QCOMPARE(
            QProcess::execute("sox", {"-n", "-r", "16000", "-c", "1", tone, "synth", "6", "sine", "440", "vol", "0.5"}),
            0);
        ScriptedRecordingUi ui;
        QVERIFY(runTask(session.toggleRecording(ui)).acted);
        QVERIFY(recorder.state().recording);
        QProcess play;
        play.start("paplay", {"--device=norvel_speaker", tone});
        auto stopPlaying = qScopeGuard([&] {
            WriteFaults::clear();
            play.kill();
            play.waitForFinished(5000);
        });
        if (roomKiB > 0) {
            QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 10000);
        } else {
            // The virtual microphone's first samples can take a while to arrive: fail the write once some
            // sound is on disk (the newest recording is this one), not after a fixed wait.
            const auto written = [&recordings] {
                const QFileInfoList files = QDir(recordings).entryInfoList({"recording_*"}, QDir::Files, QDir::Time);
                return files.isEmpty() ? qint64(0) : files.first().size();
            };
            QTRY_VERIFY_WITH_TIMEOUT(written() > 8000, 10000);
            WriteFaults::failNext(WriteFaults::Step::Write, ENOSPC);
            QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 10000);
        }
        QVERIFY(!recorder.state().recording);
        const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
        const QString told = ended.at(0).at(0).toString();
        QVERIFY2(told.startsWith(AppTr::t("recordingWriteFailed").section('{', 0, 0)) && told.contains(reason),
                 qPrintable(told));

        QCOMPARE(jobs.size(), 1);
        QVERIFY(jobs[0].audioPath);
        const QString path = *jobs[0].audioPath;
        const auto note = c.read(meetingNoteRepositoryProvider).getById(jobs[0].noteId);
        QVERIFY(note);
        QCOMPARE(note->localAudioPath(), std::optional<QString>(path));
        QVERIFY(note->processing());

        // What was written before the failure is there, and nothing after it.
        double seconds = 0;
        if (TranscriptionMode(mode) == TranscriptionMode::whisper) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray head = f.read(44);
            QCOMPARE(qint64(WavReader::u32(head.constData() + 40)), (f.size() - 44) / 2 * 2);
            seconds = (f.size() - 44) / 32000.0;
            QCOMPARE(WavReader::read(path).frameCount(), (f.size() - 44) / 2);
        } else {
            const QString packets
                = AudioFixtures::run("ffprobe",
                                     {"-v", "error", "-count_packets", "-select_streams", "a:0", "-show_entries",
                                      "stream=nb_read_packets", "-of", "csv=p=0", path});
            seconds = packets.toInt() * 1024.0 / 44100;
        }
        QVERIFY2(seconds > 0.1 && seconds < 2.6, qPrintable(QString::number(seconds)));
    }

    void noInputDeviceFailsTheStart()
    {
        QProcess rec;
        QProcessEnvironment e = env();
        e.insert("PULSE_SERVER", "unix:" + m_home.filePath("no-such-server"));
        rec.setProcessEnvironment(e);
        rec.start(helper(), {"whisper"});
        QVERIFY(rec.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(rec.readAllStandardOutput()).trimmed().split('\n');
        QCOMPARE(rec.exitCode(), 2);
        QCOMPARE(lines.value(0), QString("FAILED 1 Failed to start recording: No audio input device available"));
        QCOMPARE(lines.value(1), QString("BREADCRUMB 0"));
    }
};

QTEST_GUILESS_MAIN(RecordingCrashMicTest)
#include "recording_crash_mic_test.moc"
