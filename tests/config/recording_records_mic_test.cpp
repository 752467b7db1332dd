#include "audio_fixtures.h"
#include "config/audio_providers.h"
#include "config/note_providers.h"
#include "config/recording_notifier.h"
#include "config/recording_session_providers.h"
#include "config/transcription_mode_notifier.h"
#include "core/utils/app_paths.h"
#include "core/utils/preference_keys.h"
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "data/repositories/meeting_note_repository.h"
#include "data/repositories/meeting_notes_notifier.h"
#include "faulty_keychain.h"
#include "queued_recording_jobs.h"
#include "scripted_recording_ui.h"
#include "services/audio_service.h"
#include "wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace norvel;
using namespace norvel::test;

namespace {

// One run of the program's recording side on the data folder NORVEL_HOME_OVERRIDE names: the real
// recorder on the virtual microphone, the real keychain, the note file on disk.
struct Run
{
    ProviderContainer c;
    QList<RecordingJob> jobs;

    Run()
    {
        catchRecordingJobs(c, jobs);
        runTask(c.read(meetingNotesProvider).ready());
    }
    RecordingSessionService &session() { return c.read(recordingSessionProvider); }
    // The launch's recovery, and the save of what it made.
    bool recover()
    {
        const bool recovered = runTask(session().recoverInterruptedRecording());
        runTask(c.read(meetingNoteRepositoryProvider).pendingSave());
        return recovered;
    }
    bool record()
    {
        ScriptedRecordingUi ui;
        return runTask(session().toggleRecording(ui)).acted && session().isRecording();
    }
    bool end()
    {
        const bool ended = runTask(session().endSession());
        runTask(c.read(meetingNoteRepositoryProvider).pendingSave());
        return ended;
    }
};

// What the note file holds: the audio each note plays.
QStringList audioOnDisk()
{
    QFile f(AppPaths::appSupportDir() + QStringLiteral("/norvel_data/norvel_notes.json"));
    QStringList audio;
    if (f.open(QIODevice::ReadOnly))
        for (const QJsonValue &n : QJsonDocument::fromJson(f.readAll()).array())
            audio << n.toObject().value(QStringLiteral("localAudioPath")).toString();
    audio.sort();
    return audio;
}

// The paths the parked list holds.
QStringList parkedPaths(const std::optional<QString> &stored)
{
    QStringList paths;
    for (const QJsonValue &r : QJsonDocument::fromJson(stored.value_or(QString()).toUtf8()).array())
        paths << r.toObject().value(QStringLiteral("path")).toString();
    return paths;
}

// When a keychain that did not answer the launch's recovery answers again.
enum class Answers { atTheStart, duringTheRecording, never };

// A recording a crashed run left in this data folder.
QString crashedRecording(const QString &name = QStringLiteral("recording_1700000000000.wav"))
{
    const QString path = AppPaths::documentsDir() + QLatin1Char('/') + name;
    if (!AppPaths::ensurePrivateDir(AppPaths::documentsDir())
        || !WavFixture::write(path, WavFixture::pcmFile(1, 16000, 16, AudioFixtures::tone(1.0, 16000, 0.5))))
        return {};
    return path;
}

} // namespace

Q_DECLARE_METATYPE(Answers)

// What becomes of a recording's record (the breadcrumbs and the parked list in the keychain) around its
// note, with the real keychain and the virtual microphone.
class RecordingRecordsMicTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FaultyKeychainGuard> m_keychain;

    FaultyKeychain &keychain() { return *m_keychain->keychain; }
    std::optional<QString> stored(const QString &key) { return runTask(keychain().real->read(key)); }
    void useDataFolder(const QString &name)
    {
        qputenv("NORVEL_HOME_OVERRIDE",
                m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + '/' + name).toLocal8Bit());
    }
    // Every keychain call asked so far has been answered, and none followed for a while: queued record
    // changes start one event after another.
    bool keychainSettled()
    {
        for (int quiet = 0; quiet < 3;) {
            if (!QTest::qWaitFor([this] { return keychain().pending == 0; }, 10000))
                return false;
            QTest::qWait(30);
            quiet = keychain().pending == 0 ? quiet + 1 : 0;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The recordings must not start the speech-model download.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
    }
    void init()
    {
        QString tag = QString::fromLatin1(QTest::currentDataTag());
        useDataFolder(tag.isEmpty() ? QStringLiteral("a") : tag.replace(' ', '_'));
        m_keychain = std::make_unique<FaultyKeychainGuard>();
        runTask(keychain().real->write(PrefKeys::transcriptionMode, QStringLiteral("whisper")));
    }
    void cleanup()
    {
        WriteFaults::clear();
        m_keychain.reset();
    }

    // The next start's recovery: the record goes only once the note is on disk. A note that does not
    // reach the disk (the program killed first) leaves the record, and the start after makes the note; a
    // note that did while its record could not go yet is not made a second time.
    void aRecordGoesOnlyOnceItsNoteIsOnDisk_data()
    {
        QTest::addColumn<bool>("noteReachesTheDisk");
        QTest::newRow("killed before the note is on disk") << false;
        QTest::newRow("killed after the note is on disk") << true;
    }
    void aRecordGoesOnlyOnceItsNoteIsOnDisk()
    {
        QFETCH(bool, noteReachesTheDisk);
        const QString crashed = crashedRecording();
        QVERIFY(!crashed.isEmpty());
        runTask(keychain().real->write(PrefKeys::crashRecoveryAudio, crashed));
        {
            Run first;
            if (noteReachesTheDisk) {
                // The keychain keeps the record a while longer; the program ends meanwhile.
                keychain().failChanges = -1;
                keychain().failChangeKeys = {PrefKeys::crashRecoveryAudio, PrefKeys::crashRecoveryParked};
            } else {
                WriteFaults::failEvery(WriteFaults::Step::Write, ENOSPC);
            }
            QVERIFY(first.recover());
            QVERIFY(keychainSettled());
            QCOMPARE(audioOnDisk(), noteReachesTheDisk ? QStringList{crashed} : QStringList{});
            QCOMPARE(stored(PrefKeys::crashRecoveryAudio), std::optional<QString>(crashed));
        } // gone without its note's later save: still failing, as a killed program never writes it
        WriteFaults::clear();
        keychain().failChanges = 0;

        Run next;
        next.recover();
        QCOMPARE(audioOnDisk(), QStringList{crashed});
        QVERIFY(keychainSettled());
        QCOMPARE(stored(PrefKeys::crashRecoveryAudio), std::nullopt);
        QCOMPARE(stored(PrefKeys::crashRecoveryParked), std::nullopt);
    }

    // A keychain that does not answer the launch's recovery (a locked keyring's cancelled prompt, a
    // timeout) leaves it to be tried again before the next recording; a start that still gets no answer
    // writes no record over the one it could not read, and writes its own once the keychain answers, the
    // crashed one parked first. Either way both recordings become notes, also when the run is killed
    // during its recording.
    void aRecoveryThatCouldNotReadIsTriedAgain_data()
    {
        QTest::addColumn<Answers>("answers");
        QTest::newRow("keychain answers at the start") << Answers::atTheStart;
        QTest::newRow("keychain silent through the recording") << Answers::never;
        QTest::newRow("keychain answers during the recording, then killed") << Answers::duringTheRecording;
    }
    void aRecoveryThatCouldNotReadIsTriedAgain()
    {
        QFETCH(Answers, answers);
        const QString crashed = crashedRecording();
        QVERIFY(!crashed.isEmpty());
        runTask(keychain().real->write(PrefKeys::crashRecoveryAudio, crashed));
        QString recorded;
        {
            Run run;
            keychain().failReadKeys = {PrefKeys::crashRecoveryAudio};
            QVERIFY(!run.recover());
            QVERIFY(audioOnDisk().isEmpty());
            if (answers == Answers::atTheStart)
                keychain().failReadKeys.clear();
            QVERIFY(run.record());
            if (answers == Answers::duringTheRecording) {
                recorded = run.c.read(audioServiceProvider).currentPath().value_or(QString());
                QVERIFY(keychainSettled());
                keychain().failReadKeys.clear();
                QTRY_COMPARE_WITH_TIMEOUT(stored(PrefKeys::crashRecoveryAudio), std::optional<QString>(recorded),
                                          4 * RecordingNotifier::recordRetryMs);
                QCOMPARE(parkedPaths(stored(PrefKeys::crashRecoveryParked)), QStringList{crashed});
                QVERIFY(stored(PrefKeys::crashRecoveryDuration).value_or(QString()).toInt() > 0);
                QVERIFY(keychainSettled());
            } else {
                QVERIFY(run.end());
                QVERIFY(keychainSettled());
                QCOMPARE(run.jobs.size(), answers == Answers::atTheStart ? 2 : 1);
                for (const RecordingJob &job : std::as_const(run.jobs))
                    if (job.audioPath != crashed)
                        recorded = job.audioPath.value_or(QString());
            }
        } // a recording still running is cut off as by a kill
        keychain().failReadKeys.clear();
        Run next;
        next.recover();
        QStringList both{crashed, recorded};
        both.sort();
        QCOMPARE(audioOnDisk(), both);
        QVERIFY(keychainSettled());
        QCOMPARE(stored(PrefKeys::crashRecoveryAudio), std::nullopt);
        QCOMPARE(stored(PrefKeys::crashRecoveryParked), std::nullopt);
    }

    // A start's record writes held by a slow keychain still come before the clear of its stop: no record
    // is left naming a recording that already has its note, so no second note of it is made.
    void aHeldStartWriteLandsBeforeTheClear()
    {
        QString recorded;
        {
            Run run;
            run.recover();
            keychain().holdKeys = {PrefKeys::crashRecoveryStartedAt};
            QVERIFY(run.record());
            QVERIFY(run.end());
            QCOMPARE(run.jobs.size(), 1);
            recorded = *run.jobs[0].audioPath;
            QCOMPARE(audioOnDisk(), QStringList{recorded});
            keychain().release();
            QVERIFY(keychainSettled());
        }
        QCOMPARE(stored(PrefKeys::crashRecoveryAudio), std::nullopt);
        Run next;
        QVERIFY(!next.recover());
        QCOMPARE(audioOnDisk(), QStringList{recorded});
    }

    // A copy of the program on another data folder shares the keychain: it takes none of this folder's
    // records, nor writes its own over them, and this folder's next start still makes their notes.
    void aRecordOfAnotherDataFolderIsLeftAlone()
    {
        useDataFolder(QStringLiteral("first"));
        const QString running = crashedRecording(QStringLiteral("recording_1700000000001.wav"));
        const QString parked = crashedRecording(QStringLiteral("recording_1700000000000.wav"));
        QVERIFY(!running.isEmpty() && !parked.isEmpty());
        const QString parkedList = QStringLiteral(R"([{"path":"%1","seconds":1,"started_at":null}])").arg(parked);
        runTask(keychain().real->write(PrefKeys::crashRecoveryParked, parkedList));
        runTask(keychain().real->write(PrefKeys::crashRecoveryAudio, running));

        useDataFolder(QStringLiteral("second"));
        QString other;
        {
            Run second;
            QVERIFY(!second.recover());
            QVERIFY(keychainSettled());
            QCOMPARE(stored(PrefKeys::crashRecoveryAudio), std::optional<QString>(running));
            QCOMPARE(stored(PrefKeys::crashRecoveryParked), std::optional<QString>(parkedList));
            QVERIFY(second.record());
            QVERIFY(second.end());
            QVERIFY(keychainSettled());
            QCOMPARE(second.jobs.size(), 1);
            other = *second.jobs[0].audioPath;
            QCOMPARE(audioOnDisk(), QStringList{other});
        }

        useDataFolder(QStringLiteral("first")); // the first copy, killed, starts again
        Run first;
        QVERIFY(first.recover());
        QCOMPARE(audioOnDisk(), (QStringList{parked, running}));
        QVERIFY(keychainSettled());
        QCOMPARE(stored(PrefKeys::crashRecoveryAudio), std::nullopt);
        QCOMPARE(stored(PrefKeys::crashRecoveryParked), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(RecordingRecordsMicTest)
#include "recording_records_mic_test.moc"
