#include "audio_fixtures.h"
#include "config/note_providers.h"
#include "core/l10n/app_tr.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "coro_test.h"
#include "fake_session_recorder.h"
#include "memory_secure_store.h"
#include "scripted_recording_ui.h"
#include "services/audio_convert_channel.h"
#include "services/media_codecs.h"
#include "services/recording_session_service.h"
#include "services/wav_reader.h"
#include "wav_fixture.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace norvel;
using namespace norvel::test;

namespace {

// A stored setting whose stored value arrives only when the test releases it.
template<class S>
class HeldSetting : public StoredSettingNotifier<S>
{
    struct Hold
    {
        NotifierBase gate;
        bool released = false;
        std::optional<S> stored;
    };

public:
    explicit HeldSetting(S fallback, std::shared_ptr<Hold> hold = std::make_shared<Hold>())
        : StoredSettingNotifier<S>(std::move(fallback), QStringLiteral("held_setting"),
                                   [hold](QString) { return waitFor(hold); }),
          m_hold(hold)
    { }

    void release(std::optional<S> stored = std::nullopt)
    {
        m_hold->stored = std::move(stored);
        m_hold->released = true;
        Q_EMIT m_hold->gate.changed();
    }

private:
    static QCoro::Task<std::optional<S>> waitFor(std::shared_ptr<Hold> hold)
    {
        if (!hold->released)
            co_await qCoro(&hold->gate, &NotifierBase::changed);
        co_return hold->stored;
    }

    std::shared_ptr<Hold> m_hold;
};

const RecordingLanguage &language(const char *code)
{
    return *recordingLanguageByCode(QString::fromLatin1(code));
}

struct Fixture
{
    QTemporaryDir home;
    MemorySecureStoreGuard store;
    ProviderContainer container;
    FakeSessionRecorder recorder;
    HeldSetting<TranscriptionMode> mode{TranscriptionMode::whisper};
    HeldSetting<RecordingLanguage> lang{recordingLanguages().first()};
    std::optional<bool> consent = true;
    bool signedIn = true;
    bool proxy = false;
    int creates = 0;
    QList<UsageSource> counted;
    QList<RecordingJob> jobs;
    std::unique_ptr<RecordingSessionService> session;
    std::unique_ptr<QSignalSpy> ended;

    explicit Fixture(bool loadSettings = true)
    {
        qputenv("NORVEL_HOME_OVERRIDE", home.path().toLocal8Bit());
        runTask(container.read(meetingNotesProvider).ready());
        if (loadSettings) {
            mode.release();
            lang.release();
        }
        recorder.audioPath = home.filePath(QStringLiteral("rec.m4a"));
        RecordingSessionService::Environment env;
        env.cloudAiConsent = [this] { return consent; };
        env.isSignedIn = [this] { return signedIn; };
        env.setMode = [this](TranscriptionMode m) -> QCoro::Task<void> {
            mode.setState(m);
            co_return;
        };
        env.createNote = [this](MeetingNote note) {
            ++creates;
            return container.read(meetingNotesProvider).createNote(std::move(note));
        };
        env.notesOnDisk = [this] { return container.read(meetingNoteRepositoryProvider).changesOnDisk(); };
        env.holdsAudio
            = [this](const QString &path) { return container.read(meetingNoteRepositoryProvider).holdsAudio(path); };
        env.countRecording = [this](UsageSource s) { counted.append(s); };
        env.usesProxy = [this] { return proxy; };
        env.enqueue = [this](RecordingJob job) { jobs.append(std::move(job)); };
        session = std::make_unique<RecordingSessionService>(recorder, mode, lang, std::move(env));
        ended = std::make_unique<QSignalSpy>(session.get(), &RecordingSessionService::sessionEnded);
    }

    RecordingSessionService::Reply start()
    {
        ScriptedRecordingUi ui;
        return runTask(session->toggleRecording(ui));
    }
    QList<MeetingNote> notes() { return container.read(meetingNotesProvider).state().value(); }
};

} // namespace

class RecordingSessionServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startGates_data()
    {
        using O = SignInOutcome;
        QTest::addColumn<TranscriptionMode>("mode");
        QTest::addColumn<int>("storedConsent"); // -1 undecided, 0 declined, 1 accepted
        QTest::addColumn<int>("consentAnswer"); // -1 sheet closed, 0 declined, 1 accepted
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<O>("signIn");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("consentAsks");
        QTest::addColumn<int>("signInAsks");
        QTest::addColumn<TranscriptionMode>("modeAfter");

        const auto g = TranscriptionMode::gemini;
        const auto w = TranscriptionMode::whisper;
        const QString notEnabled
            = QStringLiteral("Cloud AI not enabled. Pick Whisper or live STT, or enable Cloud AI in Settings.");
        QTest::newRow("on-device mode asks nothing")
            << w << -1 << -1 << false << O::dismissed << true << QString() << 0 << 0 << w;
        QTest::newRow("consent missing, sheet closed")
            << g << -1 << -1 << true << O::signedIn << false << notEnabled << 1 << 0 << g;
        QTest::newRow("consent missing, declined")
            << g << -1 << 0 << true << O::signedIn << false << notEnabled << 1 << 0 << g;
        QTest::newRow("consent stored as declined")
            << g << 0 << 1 << true << O::signedIn << false
            << QStringLiteral("Cloud AI is off. Enable it in Settings or pick an on-device mode.") << 0 << 0 << g;
        QTest::newRow("consent given, signed in")
            << g << -1 << 1 << true << O::dismissed << true << QString() << 1 << 0 << g;
        QTest::newRow("sign-in required, dismissed")
            << g << 1 << 1 << false << O::dismissed << false << QString() << 0 << 1 << g;
        QTest::newRow("sign-in required, signed in")
            << g << 1 << 1 << false << O::signedIn << true << QString() << 0 << 1 << g;
        QTest::newRow("sign-in required, fell back to on-device")
            << g << 1 << 1 << false << O::fellBack << true << QString() << 0 << 1 << w;
    }

    // The cloud checks before a start, and the mode the session then runs in.
    void startGates()
    {
        QFETCH(TranscriptionMode, mode);
        QFETCH(int, storedConsent);
        QFETCH(int, consentAnswer);
        QFETCH(bool, signedIn);
        QFETCH(SignInOutcome, signIn);
        QFETCH(bool, started);
        QFETCH(QString, snack);
        QFETCH(int, consentAsks);
        QFETCH(int, signInAsks);
        QFETCH(TranscriptionMode, modeAfter);

        Fixture f;
        f.mode.setState(mode);
        f.consent = storedConsent < 0 ? std::nullopt : std::optional<bool>(storedConsent == 1);
        f.signedIn = signedIn;
        ScriptedRecordingUi ui;
        ui.consent = consentAnswer < 0 ? std::nullopt : std::optional<bool>(consentAnswer == 1);
        ui.signIn = signIn;
        const auto reply = runTask(f.session->toggleRecording(ui));
        QCOMPARE(reply.acted, started);
        QCOMPARE(reply.snack, snack);
        QCOMPARE(f.recorder.starts, started ? 1 : 0);
        QCOMPARE(f.recorder.state().recording, started);
        QCOMPARE(ui.consentAsks, consentAsks);
        QCOMPARE(ui.signInAsks, signInAsks);
        QCOMPARE(f.mode.state(), modeAfter);
        QVERIFY(!f.session->isStarting());
        if (!started)
            return;
        // The job goes down the path of the mode the session started in.
        f.mode.setState(modeAfter == TranscriptionMode::gemini ? TranscriptionMode::whisper
                                                               : TranscriptionMode::gemini);
        QVERIFY(runTask(f.session->endSession()));
        QCOMPARE(f.jobs.size(), 1);
        QCOMPARE(f.jobs[0].mode, modeAfter);
    }

    // A failed start shows the recorder's message; a tap while a start is in flight is ignored.
    void startFailureAndSecondTap()
    {
        Fixture f;
        f.recorder.startError = QStringLiteral("Microphone permission denied");
        const auto reply = f.start();
        QVERIFY(!reply.acted);
        QCOMPARE(reply.snack, QStringLiteral("Microphone permission denied"));
        QVERIFY(!f.recorder.state().recording);

        f.recorder.startError.reset();
        f.mode.setState(TranscriptionMode::gemini);
        f.consent.reset();
        NotifierBase answer;
        ScriptedRecordingUi slow;
        slow.holdConsent = &answer;
        std::optional<RecordingSessionService::Reply> first;
        storeWhenDone(f.session->toggleRecording(slow), &first);
        QVERIFY(f.session->isStarting());
        QVERIFY(!f.start().acted);
        Q_EMIT answer.changed();
        QTRY_VERIFY(first.has_value());
        QVERIFY(first->acted);
        QCOMPARE(f.recorder.starts, 2); // the failed one and this one
    }

    // Pause and resume through the microphone; End Session ends a paused session too.
    void microphonePausesAndResumes()
    {
        Fixture f;
        QVERIFY(f.start().acted);
        QVERIFY(f.start().acted);
        QVERIFY(f.recorder.state().paused);
        QVERIFY(f.start().acted);
        QVERIFY(!f.recorder.state().paused);
        QCOMPARE(f.recorder.starts, 1);
    }

    // End Session: one pending note, its job with the session's settings, one count; the recorder is reset.
    void endSessionSavesNoteCountsAndQueues()
    {
        Fixture f;
        f.mode.setState(TranscriptionMode::gemini);
        f.lang.setState(language("de"));
        f.proxy = true;
        QVERIFY(f.start().acted);
        f.recorder.advance(75);
        QVERIFY(runTask(f.session->endSession()));
        QCOMPARE(f.notes().size(), 1);
        const MeetingNote note = f.notes().first();
        QVERIFY(note.processing());
        QCOMPARE(note.tags(), QStringList{QStringLiteral("recording")});
        QCOMPARE(note.localAudioPath(), f.recorder.audioPath);
        QCOMPARE(note.durationSeconds(), std::optional<double>(75));
        QCOMPARE(note.transcriptionMode(), std::optional<QString>(QStringLiteral("gemini")));
        QCOMPARE(f.jobs.size(), 1);
        QCOMPARE(f.jobs[0].noteId, *note.id());
        QCOMPARE(f.jobs[0].audioPath, f.recorder.audioPath);
        QCOMPARE(f.jobs[0].languageCode, QStringLiteral("de"));
        QCOMPARE(f.jobs[0].durationSeconds, 75);
        QCOMPARE(f.counted, QList<UsageSource>{UsageSource::ourGemini});
        QCOMPARE(f.ended->size(), 1);
        QCOMPARE(f.ended->at(0).at(0).toString(), QString());
        QCOMPARE(f.recorder.state(), RecordingState{});
        QVERIFY(!runTask(f.session->endSession())); // nothing runs any more
    }

    // Quitting during a session stops the recorder and leaves the file to the next start, which makes
    // the note and queues its job; the live speech mode has no file and ends as End Session does.
    void quittingKeepsTheRecording_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("notesNow");
        QTest::newRow("audio file") << int(TranscriptionMode::gemini) << 0;
        QTest::newRow("live speech") << int(TranscriptionMode::speechToText) << 1;
    }
    void quittingKeepsTheRecording()
    {
        QFETCH(int, mode);
        QFETCH(int, notesNow);
        Fixture f;
        f.mode.setState(TranscriptionMode(mode));
        QVERIFY(f.start().acted);
        f.recorder.advance(75);
        runTask(f.session->endForQuit());
        QVERIFY(!f.session->isRecording());
        QCOMPARE(f.recorder.stops, 1);
        QCOMPARE(f.notes().size(), notesNow);
        QCOMPARE(f.jobs.size(), notesNow);
        if (notesNow)
            return;
        QVERIFY(f.recorder.breadcrumbs);
        QCOMPARE(f.recorder.breadcrumbs->path, *f.recorder.audioPath);
        QCOMPARE(f.recorder.breadcrumbs->seconds, 75);
        runTask(f.session->endForQuit()); // nothing runs any more
        QCOMPARE(f.recorder.stops, 1);

        QVERIFY(runTask(f.session->recoverInterruptedRecording()));
        QCOMPARE(f.notes().size(), 1);
        QCOMPARE(f.notes().first().durationSeconds(), std::optional<double>(75));
        QCOMPARE(f.jobs.size(), 1);
    }

    // While a cancel stops the recorder, End Session and the microphone are ignored: a pending note
    // would point at the file the cancel then deletes.
    void endSessionDuringCancelIsIgnored()
    {
        Fixture f;
        QVERIFY(f.start().acted);
        f.recorder.holdCancel = true;
        std::optional<bool> cancelled;
        storeWhenDone(f.session->cancelRecording(), &cancelled);
        QVERIFY(f.session->isCancelling());
        QVERIFY(f.recorder.state().recording);

        QVERIFY(!runTask(f.session->endSession()));
        QVERIFY(!f.start().acted);
        QVERIFY(!runTask(f.session->cancelRecording()));
        f.recorder.releaseHeld();
        QTRY_COMPARE(cancelled, std::optional<bool>(true));

        QCOMPARE(f.recorder.stops, 0);
        QCOMPARE(f.recorder.cancels, 1);
        QCOMPARE(f.creates, 0);
        QVERIFY(f.jobs.isEmpty());
        QVERIFY(f.ended->isEmpty());
        QVERIFY(!QFile::exists(*f.recorder.audioPath));
        QVERIFY(!f.session->isCancelling());
        QVERIFY(f.start().acted); // a new session starts normally afterwards
    }

    // And the other way round: while End Session stops the recorder, cancel, the microphone, a second
    // press and the auto-stop are ignored; exactly one note comes of it.
    void cancelDuringEndSessionIsIgnored()
    {
        Fixture f;
        QVERIFY(f.start().acted);
        f.recorder.holdStop = true;
        std::optional<bool> endedOk;
        storeWhenDone(f.session->endSession(), &endedOk);
        QVERIFY(f.session->isEnding());

        QVERIFY(!runTask(f.session->cancelRecording()));
        QVERIFY(!f.start().acted);
        QVERIFY(!runTask(f.session->endSession()));
        f.recorder.advance(900, true);
        f.recorder.releaseHeld();
        QTRY_COMPARE(endedOk, std::optional<bool>(true));

        QCOMPARE(f.recorder.cancels, 0);
        QCOMPARE(f.recorder.stops, 1);
        QCOMPARE(f.notes().size(), 1);
        QCOMPARE(f.jobs.size(), 1);
        QVERIFY(QFile::exists(*f.recorder.audioPath));
        QCOMPARE(f.ended->size(), 1);
    }

    // The recorder only raises the auto-stop flag; the service ends the session once per raise.
    void autoStopEndsTheSessionOnce()
    {
        Fixture f;
        QVERIFY(f.start().acted);
        f.recorder.advance(899);
        QVERIFY(f.jobs.isEmpty());
        f.recorder.advance(900, true);
        QTRY_COMPARE(f.jobs.size(), 1);
        QCOMPARE(f.jobs[0].durationSeconds, 900);
        QCOMPARE(f.ended->size(), 1);
        QCOMPARE(f.notes().size(), 1);
        QVERIFY(!f.recorder.state().recording);

        // A new session raises it again.
        QVERIFY(f.start().acted);
        f.recorder.advance(900, true);
        QTRY_COMPARE(f.jobs.size(), 2);
        QCOMPARE(f.notes().size(), 2);
    }

    // A file that takes no more audio ends the session as End Session does: what it holds becomes the
    // note, and the user is told why.
    void writeFailureEndsTheSessionAndSaysWhy()
    {
        Fixture f;
        QVERIFY(f.start().acted);
        f.recorder.advance(12);
        f.recorder.failWriting(QStringLiteral("No space left on device"));
        QTRY_COMPARE(f.jobs.size(), 1);
        QCOMPARE(f.jobs[0].audioPath, f.recorder.audioPath);
        QCOMPARE(f.jobs[0].durationSeconds, 12);
        QCOMPARE(f.notes().size(), 1);
        QCOMPARE(f.ended->size(), 1);
        const QString told = f.ended->at(0).at(0).toString();
        QCOMPARE(told,
                 AppTr::t(QStringLiteral("recordingWriteFailed"),
                          {{QStringLiteral("reason"), QStringLiteral("No space left on device")}}));
        QVERIFY(told.contains(QStringLiteral("No space left on device")));
        QCOMPARE(f.recorder.state(), RecordingState{});

        // A failure in the next session ends that one too.
        QVERIFY(f.start().acted);
        f.recorder.failWriting(QStringLiteral("Input/output error"));
        QTRY_COMPARE(f.jobs.size(), 2);
        QCOMPARE(f.ended->size(), 2);
    }

    // A pending note that cannot be stored: the user is told, the recording is parked apart from the
    // breadcrumbs, so a later session cannot take its place, and nothing is counted or queued. The next
    // start makes its note, dated when it was recorded.
    void failedPendingNoteSaveParksTheRecording()
    {
        Fixture f;
        const QString first = *f.recorder.audioPath;
        QVERIFY(f.start().acted);
        const DateTime began = DateTime::nowWithOffset();
        f.recorder.advance(42);
        auto &repo = f.container.read(meetingNoteRepositoryProvider);
        repo.setCreateFailureForTesting(QStringLiteral("disk full"));
        QVERIFY(runTask(f.session->endSession()));
        QCOMPARE(f.ended->size(), 1);
        QCOMPARE(f.ended->at(0).at(0).toString(),
                 AppTr::t(QStringLiteral("errorOccurred")) + QStringLiteral("disk full"));
        QVERIFY(f.notes().isEmpty());
        QVERIFY(f.jobs.isEmpty());
        QVERIFY(f.counted.isEmpty());
        QCOMPARE(f.recorder.state(), RecordingState{});
        QVERIFY(!f.session->isEnding());

        // The next session in the same run is kept at quitting, in the breadcrumbs.
        repo.setCreateFailureForTesting(std::nullopt);
        f.recorder.audioPath = f.home.filePath(QStringLiteral("second.m4a"));
        QVERIFY(f.start().acted);
        f.recorder.advance(7);
        runTask(f.session->endForQuit());

        QVERIFY(runTask(f.session->recoverInterruptedRecording()));
        QCOMPARE(f.jobs.size(), 2);
        QCOMPARE(f.jobs[0].audioPath, std::optional<QString>(first));
        QCOMPARE(f.jobs[1].audioPath, f.recorder.audioPath);
        const auto firstNote = repo.getById(f.jobs[0].noteId);
        QCOMPARE(firstNote->durationSeconds(), std::optional<double>(42));
        QVERIFY(qAbs(firstNote->recordedAt()->toEpochUs() - began.toEpochUs()) < 1'000'000);
    }

    // A recovered note is dated when its recording began, or for an earlier build's record (which holds no
    // start) when its file was last written; its title says so and it lists with that month.
    void recoveredNoteKeepsWhenItWasRecorded_data()
    {
        QTest::addColumn<bool>("startKept");
        QTest::newRow("start in the record") << true;
        QTest::newRow("earlier build's record") << false;
    }
    void recoveredNoteKeepsWhenItWasRecorded()
    {
        QFETCH(bool, startKept);
        Fixture f;
        const DateTime when = DateTime::local(2025, 11, 28, 9, 5);
        const QString path = f.home.filePath(QStringLiteral("rec.m4a"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(when.toEpochUs() / 1000),
                                 QFileDevice::FileModificationTime));
        file.close();
        f.recorder.breadcrumbs = InterruptedRecording{.path = path, .seconds = 20};
        if (startKept)
            f.recorder.breadcrumbs->startedAt = when.toUtc();
        QVERIFY(runTask(f.session->recoverInterruptedRecording()));
        const MeetingNote note = f.notes().first();
        QCOMPARE(note.recordedAt(), std::optional<DateTime>(when));
        QCOMPARE(note.createdDate(), std::optional<DateTime>(when));
        QCOMPARE(
            note.title(),
            std::optional<QString>(AppTr::t(QStringLiteral("recoveredRecording")) + QStringLiteral(" 11/28 9:05")));
    }

    // A record parked while its note could not be saved: the job compressed the WAV and kept it, and the
    // note naming the M4A reached the disk later. That note plays the recording; no second note is made.
    void recordWhoseCompressedCopyANotePlaysGoes()
    {
        Fixture f;
        const QString wav = f.home.filePath(QStringLiteral("recording_1.wav"));
        QVERIFY(QFile(wav).open(QIODevice::WriteOnly));
        const QString m4a = f.home.filePath(QStringLiteral("recording_1.m4a"));
        QVERIFY(QFile(m4a).open(QIODevice::WriteOnly));
        f.container.read(meetingNoteRepositoryProvider)
            .upsert(MeetingNote({.id = QStringLiteral("n"), .transcript = QStringLiteral("t"), .localAudioPath = m4a}));
        f.recorder.parked = {InterruptedRecording{.path = wav, .seconds = 1}};
        QVERIFY(!runTask(f.session->recoverInterruptedRecording()));
        QCOMPARE(f.creates, 0);
        QVERIFY(f.jobs.isEmpty());
        QVERIFY(f.recorder.parked.isEmpty());
    }

    // A recovered recording whose note cannot be made either is parked again for the next start.
    void failedRecoveryParksTheRecordAgain()
    {
        Fixture f;
        const InterruptedRecording record{.path = f.home.filePath(QStringLiteral("rec.m4a")), .seconds = 20};
        f.recorder.breadcrumbs = record;
        f.container.read(meetingNoteRepositoryProvider).setCreateFailureForTesting(QStringLiteral("disk full"));
        QVERIFY(!runTask(f.session->recoverInterruptedRecording()));
        QVERIFY(f.jobs.isEmpty());
        QCOMPARE(f.recorder.parked, QList<InterruptedRecording>{record});
    }

    void crashRecoveryWaitsForStoredSettings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("languageFirst");
        QTest::addColumn<TranscriptionMode>("jobMode");
        // The file's kind picks the mode; otherwise the stored mode does.
        QTest::newRow("m4a, mode loads last") << QStringLiteral("rec.m4a") << true << TranscriptionMode::gemini;
        QTest::newRow("m4a, language loads last") << QStringLiteral("rec.m4a") << false << TranscriptionMode::gemini;
        QTest::newRow("wav, language loads last") << QStringLiteral("rec.wav") << false << TranscriptionMode::whisper;
        QTest::newRow("other, language loads last")
            << QStringLiteral("rec.aac") << false << TranscriptionMode::speechToText;
    }

    // The recovered note is stored at once; its job waits until both stored settings have been read.
    void crashRecoveryWaitsForStoredSettings()
    {
        QFETCH(QString, file);
        QFETCH(bool, languageFirst);
        QFETCH(TranscriptionMode, jobMode);
        Fixture f(false);
        f.recorder.breadcrumbs = InterruptedRecording{.path = f.home.filePath(file), .seconds = 33};
        std::optional<bool> recovered;
        storeWhenDone(f.session->recoverInterruptedRecording(), &recovered);
        QTRY_COMPARE(f.notes().size(), 1);
        const MeetingNote note = f.notes().first();
        QCOMPARE(note.tags(), QStringList{QStringLiteral("recovered")});
        QCOMPARE(note.durationSeconds(), std::optional<double>(33));

        if (languageFirst)
            f.lang.release(language("de"));
        else
            f.mode.release(TranscriptionMode::speechToText);
        QTest::qWait(50);
        QVERIFY(!recovered);
        QVERIFY(f.jobs.isEmpty());
        if (languageFirst)
            f.mode.release(TranscriptionMode::speechToText);
        else
            f.lang.release(language("de"));
        QTRY_COMPARE(recovered, std::optional<bool>(true));
        QCOMPARE(f.jobs.size(), 1);
        QCOMPARE(f.jobs[0].noteId, *note.id());
        QCOMPARE(f.jobs[0].languageCode, QStringLiteral("de"));
        QCOMPARE(f.jobs[0].mode, jobMode);
        QCOMPARE(f.jobs[0].durationSeconds, 0);
    }

    // The recovery at launch waits for a locked keychain. A tap meanwhile waits for it, so the recovery
    // takes only the crashed run's breadcrumbs; a tap before the recovery has run runs it, and the
    // shell's later call hears its outcome. Once the session runs, its breadcrumbs are its own.
    void startWaitsForTheRecovery_data()
    {
        QTest::addColumn<bool>("shellFirst");
        QTest::newRow("tapped while the recovery runs") << true;
        QTest::newRow("tapped before the recovery runs") << false;
    }
    void startWaitsForTheRecovery()
    {
        QFETCH(bool, shellFirst);
        Fixture f;
        const QString crashed = f.home.filePath(QStringLiteral("crashed.m4a"));
        f.recorder.breadcrumbs = InterruptedRecording{.path = crashed, .seconds = 20};
        f.recorder.holdBreadcrumbs = true;
        ScriptedRecordingUi ui;
        std::optional<bool> recovered;
        std::optional<RecordingSessionService::Reply> reply;
        if (shellFirst)
            storeWhenDone(f.session->recoverInterruptedRecording(), &recovered);
        storeWhenDone(f.session->toggleRecording(ui), &reply);
        if (!shellFirst)
            storeWhenDone(f.session->recoverInterruptedRecording(), &recovered);
        QVERIFY(f.session->isAwaitingRecovery());
        QTest::qWait(20);
        QVERIFY(!reply);
        QCOMPARE(f.recorder.starts, 0);

        f.recorder.releaseHeld();
        QTRY_VERIFY(reply);
        QVERIFY(reply->acted);
        QVERIFY(!f.session->isAwaitingRecovery());
        QCOMPARE(f.recorder.starts, 1);
        QTRY_COMPARE(recovered, std::optional<bool>(true));
        QTRY_COMPARE(f.jobs.size(), 1);
        QCOMPARE(f.notes().size(), 1);
        QCOMPARE(f.notes().first().localAudioPath(), std::optional<QString>(crashed));

        f.recorder.breadcrumbs = InterruptedRecording{.path = *f.recorder.audioPath};
        QVERIFY(!runTask(f.session->recoverInterruptedRecording()));
        QVERIFY(f.recorder.breadcrumbs);
        QCOMPARE(f.recorder.breadcrumbs->path, *f.recorder.audioPath);
        QCOMPARE(f.notes().size(), 1);
    }

    // The note is as long as the audio the recorder wrote, not as the timer ran.
    void noteTakesTheAudiosLength()
    {
        Fixture f;
        QVERIFY(f.start().acted);
        f.recorder.advance(14);
        f.recorder.audioSeconds = 12.34;
        QVERIFY(runTask(f.session->endSession()));
        QCOMPARE(f.notes().size(), 1);
        QCOMPARE(f.notes().first().durationSeconds(), std::optional<double>(12.34));
        QCOMPARE(f.jobs.size(), 1);
        QCOMPARE(f.jobs[0].durationSeconds, 12);
    }

    // A crash leaves the header of a recording up to half a second behind its samples: the recovered
    // note, what reads the file and the compressed copy made from it all hold every sample.
    void recoveredRecordingKeepsItsLastSamples()
    {
        QVERIFY2(MediaCodecs::get(), "the media module is needed here");
        Fixture f;
        const QString wav = f.home.filePath(QStringLiteral("recording_1.wav"));
        const QByteArray pcm = AudioFixtures::tone(6.90, 16000, 0.5);
        const quint32 declared = quint32(pcm.size() - 2 * std::llround(0.4 * 16000));
        QVERIFY(WavFixture::write(
            wav, WavFixture::riff(WavFixture::fmt(1, 16000, 16) + "data" + WavFixture::le32(declared) + pcm)));
        f.recorder.breadcrumbs = InterruptedRecording{.path = wav, .seconds = 0};
        QVERIFY(runTask(f.session->recoverInterruptedRecording()));
        QCOMPARE(f.notes().first().durationSeconds(), std::optional<double>(6.90));
        QCOMPARE(WavReader::read(wav).frameCount(), pcm.size() / 2);

        const QString m4a = f.home.filePath(QStringLiteral("recording_1.m4a"));
        QCOMPARE(AudioConvertChannel::convertWavToM4a(wav, m4a), QString());
        qint64 bytes = 0;
        QCOMPARE(MediaCodecs::get()->decodeToPcm16kMono(m4a,
                                                        [&bytes](const char *, qint64 size) {
                                                            bytes += size;
                                                            return true;
                                                        }),
                 QString());
        const double seconds = double(bytes / 2) / 16000;
        QVERIFY2(std::abs(seconds - 6.90) < 1024.0 / 16000, qPrintable(QStringLiteral("%1 s compressed").arg(seconds)));
    }

    // No breadcrumbs: nothing is stored or queued.
    void crashRecoveryWithoutBreadcrumbs()
    {
        Fixture f;
        QVERIFY(!runTask(f.session->recoverInterruptedRecording()));
        QCOMPARE(f.creates, 0);
        QVERIFY(f.jobs.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RecordingSessionServiceTest)
#include "recording_session_service_test.moc"
