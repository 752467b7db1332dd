/*
 * Drives the recording notifier through whole sessions against a fake recorder, a scripted speech
 * recognizer, an in-memory keychain and a clock that the test moves by hand. Each test builds a
 * Session. Its constructor swaps in the fake audio and transcription services before it first
 * reads the notifier, so the notifier is built on the fakes. tickAt then sets the clock and calls
 * tick directly, so no test waits on a real timer. The tests read the notifier's state, the fake
 * recorder's calls and config, and the raw keychain entries that hold the crash-recovery
 * breadcrumbs, including what readRecords, park and release do to them.
 */
#include "config/audio_providers.h"
#include "config/auto_stop_notifier.h"
#include "config/recording_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/platform_channels.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "fake_audio_recorder.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "scripted_speech_recognizer.h"
#include "services/audio_service.h"
#include "services/transcription_service.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
// A container with a fake recorder and recognizer, an in-memory keychain and a clock the test moves.
struct Session
{
    // The temporary home, exported as NORVEL_HOME_OVERRIDE by the constructor so the documents
    // folder and recordings resolve inside it; QTemporaryDir removes it with its contents when the
    // Session is destroyed.
    QTemporaryDir home;
    // Tests plant and inspect breadcrumbs by touching store->entries directly, bypassing the
    // notifier.
    MemorySecureStoreGuard keychain;
    ProviderContainer c;
    // Set by the audio-service factory below when the container builds that service; the
    // AudioService owns the object through the unique_ptr, so this pointer is only valid while the
    // container's service lives.
    FakeAudioRecorder *recorder = nullptr;
    // Shared with the TranscriptionService the override builds, so a test can push results such as
    // speech->final("hello") into the live session.
    std::shared_ptr<ScriptedSpeechRecognizer> speech = std::make_shared<ScriptedSpeechRecognizer>();
    // Fake clock in microseconds; the Clock override returns it, and tests move it forward.
    // Divided by 1000 it names the recording file, e.g. recording_1700000000000.
    qint64 nowUs = 1'700'000'000'000'000;

    // Order matters: the home and clock are set first, the provider overrides must be in place
    // before anything reads those providers, then mode and auto-stop are set and the notifier is
    // built. autoStop is in seconds, as the 120-second test shows.
    explicit Session(TranscriptionMode mode = TranscriptionMode::whisper, int autoStop = 900)
    {
        qputenv("NORVEL_HOME_OVERRIDE", home.path().toUtf8());
        // The lambda captures this, so the override has to be removed before the Session dies; the
        // destructor does that.
        Clock::setOverride([this] { return nowUs; });
        c.overrideWith(audioServiceProvider, [this](ProviderContainer &pc) {
            auto r = std::make_unique<FakeAudioRecorder>();
            recorder = r.get();
            return std::make_shared<AudioService>(pc.read(audioPlatformProvider), std::move(r));
        });
        c.overrideWith(transcriptionServiceProvider,
                       [this](ProviderContainer &) { return std::make_shared<TranscriptionService>(speech); });
        runTask(c.read(transcriptionModeProvider).set(mode));
        runTask(c.read(autoStopProvider).set(autoStop));
        notifier();
    }
    ~Session()
    {
        // The container goes first, so no notifier or service can still call the clock lambda once
        // Clock::reset removes it.
        c.disposeAll();
        Clock::reset();
    }
    RecordingNotifier &notifier() { return c.read(recordingStateProvider); }
    const RecordingState &state() { return notifier().state(); }
    AudioService &audio() { return c.read(audioServiceProvider); }
    // Moves the clock to `seconds` after the session's start and lets the ticker fire.
    void tickAt(double seconds)
    {
        // E.g. tickAt(11.5) puts the clock 11'500'000 us after startUs; the tests then expect
        // elapsedSeconds to read the whole seconds, 11.
        nowUs = startUs + qint64(seconds * 1e6);
        notifier().tick();
    }
    void start()
    {
        // Recorded before the start so tickAt counts from the tap; a test whose input opens late
        // moves startUs itself.
        startUs = nowUs;
        runTask(notifier().startRecording());
    }
    std::optional<QString> stored(const QString &key)
    {
        // Missing keys give nullopt, so a test can tell an absent breadcrumb from an empty one.
        return keychain.store->entries.contains(key) ? std::optional(keychain.store->entries[key]) : std::nullopt;
    }
    qint64 startUs = 0;
};
} // namespace

class RecordingNotifierTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: whether the fake grants the microphone, the error its start throws, whether it
    // holds back its first samples, and the message and failure kind the notifier must report.
    void startFailuresLeaveTheSessionIdle_data()
    {
        QTest::addColumn<bool>("permission");
        QTest::addColumn<QString>("startError");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("failure");
        QTest::newRow("no permission") << false << "" << false << "Microphone permission denied"
                                       << int(RecordingStartFailure::micPermissionDenied);
        QTest::newRow("recorder throws") << true << "No audio input device available" << false
                                         << "Failed to start recording: No audio input device available"
                                         << int(RecordingStartFailure::recordingError);
        QTest::newRow("input never delivers")
            << true << "" << true << "Failed to start recording: No sound came from the audio input within 0.05 s"
            << int(RecordingStartFailure::recordingError);
    }
    // Every failure must leave the default state, no ticker, no audio breadcrumb, a stopped
    // recorder and no file; then a clean second start must clear the error.
    void startFailuresLeaveTheSessionIdle()
    {
        QFETCH(bool, permission);
        QFETCH(QString, startError);
        QFETCH(bool, silent);
        QFETCH(QString, message);
        QFETCH(int, failure);
        Session s;
        s.recorder->permission = permission;
        s.recorder->failStartWith = startError;
        s.recorder->holdFirstSamples = silent;
        // The wait for first samples drops to 50 ms so the silent row fails quickly; the expected
        // message reports that limit as 0.05 s.
        s.notifier().setFirstSamplesLimitForTesting(50);
        s.start();
        QCOMPARE(s.notifier().lastError(), std::optional<QString>(message));
        QCOMPARE(int(*s.notifier().lastFailure()), failure);
        QCOMPARE(s.state(), RecordingState{});
        QVERIFY(!s.notifier().tickerActive());
        QCOMPARE(s.stored(PrefKeys::crashRecoveryAudio), std::nullopt);
        QVERIFY(!s.recorder->recording);
        QVERIFY(!QFile::exists(s.recorder->lastPath)); // an input that opened leaves no empty file behind
        // A later successful start clears the failure.
        s.recorder->permission = true;
        s.recorder->failStartWith.clear();
        s.recorder->holdFirstSamples = false;
        s.start();
        QCOMPARE(s.notifier().lastError(), std::nullopt);
        QVERIFY(s.state().recording);
    }

    // Whisper records 16-bit PCM at 16 kHz mono, so 16000 × 16 = 256000 bit/s; the gemini mode
    // records AAC-LC at 44.1 kHz and 96000 bit/s into .m4a.
    void startRecordsInTheModesFormat_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("encoder");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bitRate");
        QTest::addColumn<QString>("ext");
        QTest::newRow("whisper") << int(TranscriptionMode::whisper) << int(RecorderConfig::Encoder::pcm16Wav) << 16000
                                 << 256000 << ".wav";
        QTest::newRow("gemini") << int(TranscriptionMode::gemini) << int(RecorderConfig::Encoder::aacLc) << 44100
                                << 96000 << ".m4a";
    }
    void startRecordsInTheModesFormat()
    {
        QFETCH(int, mode);
        QFETCH(int, encoder);
        QFETCH(int, rate);
        QFETCH(int, bitRate);
        QFETCH(QString, ext);
        Session s{TranscriptionMode(mode)};
        s.start();
        const RecorderConfig &cfg = s.recorder->lastConfig;
        QCOMPARE(int(cfg.encoder), encoder);
        QCOMPARE(cfg.sampleRate, rate);
        QCOMPARE(cfg.channels, 1);
        QCOMPARE(cfg.bitRate, bitRate);
        // All three input-processing switches must be off in every mode.
        QVERIFY(!cfg.autoGain && !cfg.echoCancel && !cfg.noiseSuppress);
        // The name uses the clock in milliseconds: 1'700'000'000'000'000 us / 1000 gives
        // recording_1700000000000 plus the mode's extension, inside the documents folder.
        QCOMPARE(s.recorder->lastPath, AppPaths::documentsDir() + QString("/recording_%1").arg(s.nowUs / 1000) + ext);
        // The audio breadcrumb is the full path, written as soon as the start succeeds.
        QCOMPARE(s.stored(PrefKeys::crashRecoveryAudio), std::optional<QString>(s.recorder->lastPath));
        QVERIFY(s.state().recording && !s.state().paused);
        QVERIFY(s.notifier().tickerActive());
    }

    // An input that opens late: until its first samples the start says so, with no timer and no
    // breadcrumb; the timer counts from them, and the stop tells the audio's own length.
    void sessionBeginsWithTheFirstSamples()
    {
        Session s;
        s.recorder->holdFirstSamples = true;
        bool started = false;
        // The start task is left running; started flips only when it completes, which lets the
        // test look at the state while the start is still pending.
        flagWhenDone(s.notifier().startRecording(), &started);
        QVERIFY(s.state().starting);
        QVERIFY(!s.state().recording);
        QVERIFY(!s.notifier().tickerActive());
        // A short wait shows the start stays pending while the fake holds its samples.
        QTest::qWait(20);
        QVERIFY(!started);
        QCOMPARE(s.stored(PrefKeys::crashRecoveryAudio), std::nullopt);

        s.nowUs += 1'800'000; // the input opens 1.8 s after the tap
        // startUs moves with the clock, so tickAt measures from the first samples rather than from
        // the tap.
        s.startUs = s.nowUs;
        s.recorder->deliverFirstSamples();
        QTRY_VERIFY(started);
        QVERIFY(s.state().recording && !s.state().starting);
        QVERIFY(s.notifier().tickerActive());
        QCOMPARE(s.stored(PrefKeys::crashRecoveryAudio), std::optional<QString>(s.recorder->lastPath));
        // 11.5 s after the first samples, the timer reads 11.
        s.tickAt(11.5);
        QCOMPARE(s.state().elapsedSeconds, 11);
        // The fake reports 11.47 s of audio; the stop publishes that as audioSeconds, separate
        // from the ticked whole seconds.
        s.recorder->seconds = 11.47;
        QCOMPARE(runTask(s.notifier().stopRecording()), std::optional<QString>(s.recorder->lastPath));
        QCOMPARE(s.state().audioSeconds, std::optional<double>(11.47));
    }

    void autoStopIsRaisedExactlyAtTheLimit()
    {
        // A 120-second limit: tick 119 must not trigger, tick 120 must, and the flag then stays
        // raised.
        Session s(TranscriptionMode::whisper, 120);
        s.start();
        s.tickAt(119);
        QCOMPARE(s.state().elapsedSeconds, 119);
        QVERIFY(!s.state().autoStopTriggered);
        s.tickAt(120);
        QCOMPARE(s.state().elapsedSeconds, 120);
        QVERIFY(s.state().autoStopTriggered);
        s.tickAt(121);
        QVERIFY(s.state().autoStopTriggered);
        QVERIFY(s.state().recording); // only the capture screen ends the session
        // The limit is read once per session.
        runTask(s.c.read(autoStopProvider).set(900));
        s.tickAt(122);
        QVERIFY(s.state().autoStopTriggered);
    }

    // Trace: pause at 5.5 s, so the timer holds at 5 (whole seconds); resume at 65.5 s after 60 s
    // paused; a tick at 66 s then gives 66 − 60 = 6.
    void pausesDoNotCount()
    {
        Session s;
        s.start();
        s.tickAt(5);
        s.nowUs = s.startUs + 5'500'000;
        runTask(s.notifier().pauseRecording());
        QVERIFY(s.state().paused);
        // The recorder saw one pause; the second pauseRecording must not reach it again.
        QCOMPARE(s.recorder->calls.count("pause"), 1);
        runTask(s.notifier().pauseRecording()); // already paused: nothing
        QCOMPARE(s.recorder->calls.count("pause"), 1);
        s.tickAt(30);
        QCOMPARE(s.state().elapsedSeconds, 5);
        QCOMPARE(s.notifier().elapsedNow(), 5);
        s.nowUs = s.startUs + 65'500'000;
        runTask(s.notifier().resumeRecording());
        QVERIFY(!s.state().paused);
        s.tickAt(66);
        QCOMPARE(s.state().elapsedSeconds, 6);
    }

    void breadcrumbsFollowTheTicks()
    {
        // The speech-to-text mode, so the live transcript is exercised and no audio file is made.
        Session s(TranscriptionMode::speechToText);
        s.start();
        s.speech->final("hello");
        // The final result is appended with a trailing space; the stop later trims it to "hello".
        QCOMPARE(s.state().liveTranscript, QString("hello "));
        // The test expects the duration breadcrumb in 10-second steps: 20 at tick 20, still 20 at
        // tick 25, 30 at tick 30. The transcript breadcrumb is absent at 20 and present at 30.
        s.tickAt(20);
        QCOMPARE(s.stored(PrefKeys::crashRecoveryDuration), std::optional<QString>("20"));
        QCOMPARE(s.stored(PrefKeys::crashRecoveryLiveTranscript), std::nullopt);
        s.tickAt(25);
        QCOMPARE(s.stored(PrefKeys::crashRecoveryDuration), std::optional<QString>("20"));
        s.tickAt(30);
        QCOMPARE(s.stored(PrefKeys::crashRecoveryDuration), std::optional<QString>("30"));
        QCOMPARE(s.stored(PrefKeys::crashRecoveryLiveTranscript), std::optional<QString>("hello "));
        // The live speech mode makes no audio file and so leaves no audio breadcrumb.
        QCOMPARE(s.stored(PrefKeys::crashRecoveryAudio), std::nullopt);
        const auto path = runTask(s.notifier().stopRecording());
        QCOMPARE(path, std::nullopt);
        QCOMPARE(s.state().liveTranscript, QString("hello"));
        // Stopping this mode removes the transcript breadcrumb.
        QVERIFY(s.stored(PrefKeys::crashRecoveryLiveTranscript) == std::nullopt);
    }

    // The record of a session cut off stays until its note is on disk: reading takes nothing.
    void crashRecordStaysUntilReleased()
    {
        Session s;
        s.start();
        const QString path = s.recorder->lastPath;
        // The ticks at 10 and 20 write breadcrumbs; 25 is not a 10-second step, so the record
        // reports 20 seconds.
        s.tickAt(10);
        s.tickAt(20);
        s.tickAt(25); // the program dies here
        // Read twice, to show that reading leaves the record in the keychain.
        for (int read = 0; read < 2; ++read) {
            const RecordsRead found = runTask(s.notifier().readRecords());
            QVERIFY(!found.failed);
            QCOMPARE(found.records.size(), 1);
            QCOMPARE(found.records[0].path, path);
            QCOMPARE(found.records[0].seconds, 20);
            // When it began, so its note is dated then and not at the next start.
            QVERIFY(found.records[0].startedAt);
            QCOMPARE(found.records[0].startedAt->toEpochUs(), s.startUs);
        }
        // Release clears the audio, duration and start-time breadcrumbs together.
        runTask(s.notifier().release(path));
        QCOMPARE(s.stored(PrefKeys::crashRecoveryAudio), std::nullopt);
        QCOMPARE(s.stored(PrefKeys::crashRecoveryDuration), std::nullopt);
        QCOMPARE(s.stored(PrefKeys::crashRecoveryStartedAt), std::nullopt);
        QVERIFY(runTask(s.notifier().readRecords()).records.isEmpty());
    }

    // A record parked for the next start outlives the sessions after it, however they end, and a start
    // writes over no record: what the breadcrumbs still hold is parked first. Each keeps its own start.
    void parkedRecordOutlivesLaterSessions()
    {
        Session s;
        // The parked record must name a file that exists in the recordings folder; a missing file
        // is dropped, as the stored-path test shows.
        QVERIFY(AppPaths::ensurePrivateDir(AppPaths::documentsDir()));
        const QString earlier = AppPaths::documentsDir() + "/recording_1.m4a";
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const InterruptedRecording parked{
            .path = earlier, .seconds = 42, .startedAt = DateTime::fromEpochUs(s.nowUs - 3'600'000'000, true)};
        runTask(s.notifier().park(parked));
        s.start();
        const QString first = s.recorder->lastPath;
        const qint64 firstStart = s.startUs;
        s.tickAt(12);
        runTask(s.notifier().stopRecording()); // its note never reached the disk
        // A 60-second gap, so the second session's start time differs from the first's.
        s.nowUs += 60'000'000;
        s.start();
        s.tickAt(10); // the program dies here

        const QList<InterruptedRecording> found = runTask(s.notifier().readRecords()).records;
        // The expected order is the parked record, then the stopped but unreleased session, then
        // the one cut off by the crash, each with its own start time.
        QCOMPARE(found.size(), 3);
        QCOMPARE(found[0], parked);
        QCOMPARE(found[1].path, first);
        QCOMPARE(found[1].seconds, 12);
        QCOMPARE(found[1].startedAt->toEpochUs(), firstStart);
        QCOMPARE(found[2].path, s.recorder->lastPath);
        QCOMPARE(found[2].seconds, 10);
        QCOMPARE(found[2].startedAt->toEpochUs(), s.startUs);
        // Releasing every path must empty the records and the parked key as well.
        for (const InterruptedRecording &r : found)
            runTask(s.notifier().release(r.path));
        QVERIFY(runTask(s.notifier().readRecords()).records.isEmpty());
        QCOMPARE(s.stored(PrefKeys::crashRecoveryParked), std::nullopt);
    }

    // Only a recording of this data folder is taken. A record of this folder that names no recording
    // goes; one of another folder (another copy of the program) is left alone. "docs/" is the recordings
    // folder, anything else lies beside it in the home folder.
    void crashRecoveryChecksTheStoredPath_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("make"); // what stands at the stored path: file, none, link, dir
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("outcome"); // taken, dropped, left alone
        // Seconds the breadcrumbs' own record should give; a missing or non-numeric duration reads
        // as 0.
        QTest::addColumn<int>("seconds");
        QTest::newRow("wav") << "docs/recording_1700000000000.wav"
                             << "file"
                             << "40"
                             << "taken" << 40;
        QTest::newRow("m4a") << "docs/recording_1700000000000.m4a"
                             << "file"
                             << "40"
                             << "taken" << 40;
        QTest::newRow("no duration") << "docs/recording_1.wav"
                                     << "file"
                                     << ""
                                     << "taken" << 0;
        QTest::newRow("duration not a number") << "docs/recording_1.wav"
                                               << "file"
                                               << "abc"
                                               << "taken" << 0;
        QTest::newRow("file gone") << "docs/recording_1.wav"
                                   << "none"
                                   << "40"
                                   << "dropped" << 0;
        QTest::newRow("in a subfolder") << "docs/sub/recording_1.wav"
                                        << "file"
                                        << "40"
                                        << "dropped" << 0;
        // "docs/elsewhere" is a link the test makes to a folder outside the recordings folder.
        QTest::newRow("through a linked folder") << "docs/elsewhere/recording_1.wav"
                                                 << "file"
                                                 << "40"
                                                 << "dropped" << 0;
        QTest::newRow("other name") << "docs/notes.wav"
                                    << "file"
                                    << "40"
                                    << "dropped" << 0;
        QTest::newRow("no digits") << "docs/recording_.wav"
                                   << "file"
                                   << "40"
                                   << "dropped" << 0;
        QTest::newRow("other extension") << "docs/recording_1.mp3"
                                         << "file"
                                         << "40"
                                         << "dropped" << 0;
        QTest::newRow("extension added") << "docs/recording_1.wav.txt"
                                         << "file"
                                         << "40"
                                         << "dropped" << 0;
        // The file itself is a link, to secret.txt in the home folder.
        QTest::newRow("symbolic link") << "docs/recording_1.wav"
                                       << "link"
                                       << "40"
                                       << "dropped" << 0;
        QTest::newRow("folder") << "docs/recording_1.wav"
                                << "dir"
                                << "40"
                                << "dropped" << 0;
        QTest::newRow("another data folder") << "other/documents/recording_1.wav"
                                             << "file"
                                             << "40"
                                             << "left alone" << 0;
        QTest::newRow("another folder, file gone") << "other/documents/recording_1.wav"
                                                   << "none"
                                                   << "40"
                                                   << "left alone" << 0;
        // The path leads out of the recordings folder, so it counts as another folder's record and
        // is left alone.
        QTest::newRow("climbs out with ..") << "docs/../recording_1.wav"
                                            << "file"
                                            << "40"
                                            << "left alone" << 0;
    }
    void crashRecoveryChecksTheStoredPath()
    {
        QFETCH(QString, stored);
        QFETCH(QString, make);
        QFETCH(QString, duration);
        QFETCH(QString, outcome);
        QFETCH(int, seconds);
        Session s;
        const QString docs = AppPaths::documentsDir();
        // "docs/elsewhere" is a link to a folder outside the recordings folder.
        QVERIFY(QDir().mkpath(s.home.filePath("elsewhere")));
        QVERIFY(QDir().mkpath(docs));
        QVERIFY(QFile::link(s.home.filePath("elsewhere"), docs + "/elsewhere"));
        // "docs/" maps onto the documents folder by keeping the slash:
        // "docs/sub/recording_1.wav".mid(4) gives "/sub/recording_1.wav".
        const QString path = stored.startsWith("docs/") ? docs + stored.mid(4) : s.home.filePath(stored);
        auto touch = [](const QString &p) {
            QVERIFY(QDir().mkpath(QFileInfo(p).absolutePath()));
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        if (make == "file")
            touch(path);
        else if (make == "link") {
            const QString target = s.home.filePath("secret.txt");
            touch(target);
            QVERIFY(QFile::link(target, path));
        } else if (make == "dir")
            QVERIFY(QDir().mkpath(path));
        // The same record in both places a start looks.
        const InterruptedRecording record{.path = path, .seconds = 7};
        // The same path is both parked and in the audio breadcrumb, so a taken record must come
        // back only once.
        runTask(s.notifier().park(record));
        s.keychain.store->entries[PrefKeys::crashRecoveryAudio] = path;
        if (!duration.isEmpty())
            s.keychain.store->entries[PrefKeys::crashRecoveryDuration] = duration;
        // A transcript breadcrumb is planted to show that the path checks never touch it, whatever
        // the outcome.
        s.keychain.store->entries[PrefKeys::crashRecoveryLiveTranscript] = "kept";
        const RecordsRead found = runTask(s.notifier().readRecords());
        QVERIFY(!found.failed);
        if (outcome == "taken") {
            QCOMPARE(found.records.size(), 1); // once, the parked one first
            QCOMPARE(found.records[0], record);
        } else {
            QVERIFY(found.records.isEmpty());
        }
        // Taken records stay until released and other folders' records are not touched, so only
        // "dropped" removes the audio, duration and parked entries.
        const bool kept = outcome != "dropped";
        QCOMPARE(s.stored(PrefKeys::crashRecoveryAudio), kept ? std::optional<QString>(path) : std::nullopt);
        QCOMPARE(s.stored(PrefKeys::crashRecoveryDuration).has_value(), kept && !duration.isEmpty());
        QCOMPARE(s.stored(PrefKeys::crashRecoveryParked).has_value(), kept);
        QCOMPARE(s.stored(PrefKeys::crashRecoveryLiveTranscript), std::optional<QString>("kept"));
        if (outcome == "taken") {
            // The breadcrumbs' own record, when nothing is parked.
            s.keychain.store->entries.remove(PrefKeys::crashRecoveryParked);
            const RecordsRead live = runTask(s.notifier().readRecords());
            QCOMPARE(live.records.size(), 1);
            QCOMPARE(live.records[0].path, path);
            QCOMPARE(live.records[0].seconds, seconds);
            QCOMPARE(live.records[0].startedAt, std::nullopt); // an earlier build's record
        }
    }

    void noBreadcrumbMeansNothingToRecover()
    {
        Session s;
        // A duration with no audio path: nothing is recovered, and the lone breadcrumb stays as it
        // was.
        s.keychain.store->entries[PrefKeys::crashRecoveryDuration] = "30";
        QVERIFY(runTask(s.notifier().readRecords()).records.isEmpty());
        QCOMPARE(s.stored(PrefKeys::crashRecoveryDuration), std::optional<QString>("30"));
    }

    void waveformTakesEveryThirdValueAndPublishesRealMoves()
    {
        Session s;
        s.start();
        QList<QList<double>> published;
        // The starting wave is recorded so that the spy below counts only real changes.
        QList<double> last = s.state().waveAmplitudes;
        connect(&s.notifier(), &NotifierBase::changed, this, [&] {
            if (s.state().waveAmplitudes != last) {
                last = s.state().waveAmplitudes;
                published.append(last);
            }
        });
        // Every third value enters the window: 10.0, 4.2 and 4.4. The test expects two publishes,
        // 10.0 and then 4.2, each as a 30-value copy, and no publish for 4.4.
        for (double v : {4.0, 4.0, 10.0, 4.0, 4.0, 4.2, 4.0, 4.0, 4.4})
            Q_EMIT s.audio().amplitude(v);
        QCOMPARE(published.size(), 2);
        QCOMPARE(published[0].size(), 30);
        QCOMPARE(published[0].last(), 10.0);
        QCOMPARE(published[1].mid(28), (QList<double>{10.0, 4.2}));
        // 4.4 entered the window unpublished; the next published copy shows it.
        Q_EMIT s.audio().amplitude(4.0);
        Q_EMIT s.audio().amplitude(4.0);
        // 20.0 is the next third value; its publish must also carry the unpublished 4.4.
        Q_EMIT s.audio().amplitude(20.0);
        QCOMPARE(published.size(), 3);
        QCOMPARE(published[2].mid(26), (QList<double>{10.0, 4.2, 4.4, 20.0}));
    }

    void interruptionPausesAndNeverResumes()
    {
        Session s;
        s.start();
        LogCapture log;
        // The interruption arrives as a platform-channel call, the same path the platform uses.
        runTask(PlatformChannels::instance().invoke(channels::audioInterrupt, ChannelAudioPlatform::interruptionMethod,
                                                    QVariantMap{{"event", "began"}}));
        // Polls instead of checking once, so the pause may land after the invoke returns.
        QTRY_VERIFY(s.state().paused);
        QVERIFY(log.contains("[RecordingNotifier] Audio interruption began — pausing"));
        runTask(PlatformChannels::instance().invoke(channels::audioInterrupt, ChannelAudioPlatform::interruptionMethod,
                                                    QVariantMap{{"event", "ended"}, {"shouldResume", true}}));
        // Even with shouldResume=true the session must stay paused; only the user resumes.
        QVERIFY(log.lines().contains(
            "[RecordingNotifier] Audio interruption ended (shouldResume=true) — leaving paused for user"));
        QVERIFY(s.state().paused);
        // Unknown events and methods are ignored.
        runTask(
            PlatformChannels::instance().invoke(channels::audioInterrupt, "other", QVariantMap{{"event", "began"}}));
        runTask(PlatformChannels::instance().invoke(channels::audioInterrupt, ChannelAudioPlatform::interruptionMethod,
                                                    QVariantMap{{"event", "bogus"}}));
        QVERIFY(s.state().paused);
    }

    void cancelDiscardsAndStopKeeps()
    {
        {
            Session s;
            s.start();
            const QString path = s.recorder->lastPath;
            s.tickAt(12);
            LogCapture log;
            // Cancel deletes the file, zeroes the timer, stops the ticker and clears both
            // breadcrumbs.
            runTask(s.notifier().cancelRecording());
            QVERIFY(!QFile::exists(path));
            QCOMPARE(s.state().elapsedSeconds, 0);
            QVERIFY(!s.state().recording);
            QVERIFY(!s.notifier().tickerActive());
            QVERIFY(log.contains("[Recording] Cancelled and discarded"));
            QCOMPARE(s.stored(PrefKeys::crashRecoveryAudio), std::nullopt);
            QCOMPARE(s.stored(PrefKeys::crashRecoveryDuration), std::nullopt);
        }
        {
            Session s;
            s.start();
            const QString path = s.recorder->lastPath;
            s.tickAt(12);
            // Three values, so one of them enters the wave; the stop must still restore the
            // resting wave.
            Q_EMIT s.audio().amplitude(4.0);
            Q_EMIT s.audio().amplitude(4.0);
            Q_EMIT s.audio().amplitude(30.0);
            const auto stopped = runTask(s.notifier().stopRecording());
            QCOMPARE(stopped, std::optional<QString>(path));
            QVERIFY(QFile::exists(path));
            QCOMPARE(s.state().elapsedSeconds, 12);
            QCOMPARE(s.state().audioPath, std::optional<QString>(path));
            QCOMPARE(s.state().waveAmplitudes, RecordingState::restingWave());
            QVERIFY(!s.notifier().tickerActive());
            // The record stays, with the whole length, until the note is on disk.
            QCOMPARE(s.stored(PrefKeys::crashRecoveryAudio), std::optional<QString>(path));
            // Written at the stop: the last tick-driven breadcrumb would have been 10, not 12.
            QCOMPARE(s.stored(PrefKeys::crashRecoveryDuration), std::optional<QString>("12"));
            runTask(s.notifier().release(path));
            QCOMPARE(s.stored(PrefKeys::crashRecoveryAudio), std::nullopt);
            // reset returns the state to its defaults once the note no longer needs it.
            s.notifier().reset();
            QCOMPARE(s.state(), RecordingState{});
        }
    }

    void stopWhilePausedThenStartAgainCanPause()
    {
        // A stop while paused must not carry the paused flag into the next session: the second
        // pause reaches the recorder, making two pause calls in all.
        Session s;
        s.start();
        runTask(s.notifier().pauseRecording());
        runTask(s.notifier().stopRecording());
        s.start();
        QVERIFY(s.state().recording && !s.state().paused);
        runTask(s.notifier().pauseRecording());
        QVERIFY(s.state().paused);
        QCOMPARE(s.recorder->calls.count("pause"), 2);
    }

    void stoppingTwiceAnswersTheSamePath()
    {
        Session s;
        s.start();
        // Calls the audio service directly, bypassing the notifier; a second stop must answer the
        // first path and log that nothing was recording.
        const auto first = runTask(s.audio().stopRecording());
        LogCapture log;
        const auto second = runTask(s.audio().stopRecording());
        QCOMPARE(second, first);
        QVERIFY(log.contains("[AudioService] stopRecording called but not recording"));
    }
};

QTEST_GUILESS_MAIN(RecordingNotifierTest)
#include "recording_notifier_test.moc"
