/*
 * Tests the meeting-notes notifier against a real note repository kept under a temporary home
 * folder. The clock is pinned to a fixed microsecond value, and the cloud deleter is a coroutine
 * that records ids. start() seeds the data folder through a short-lived repository, then builds a
 * fresh provider container with overrides. It reads the notifier and waits for ready(), so each
 * test sees the state after the first load, its sweeps and its migrations. init() and cleanup()
 * reset the clock, the fake cloud settings and the container between tests. The tests cover the
 * stale-processing sweeps, the WAV-to-M4A repair, the transcript migration, and pin, star, trash,
 * restore, purge and tag removal, including how many change signals each one emits.
 */
#include "config/note_providers.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "coro_test.h"
#include "log_capture.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// One minute in microseconds, the unit fromEpochUs and m_now use: 60 s × 1,000,000.
constexpr qint64 kMinuteUs = 60'000'000;

// Keeps note order and puts "-" for a note without an id, so a comparison checks order, count and
// missing ids at once.
QStringList ids(const QList<MeetingNote> &notes)
{
    QStringList out;
    for (const auto &n : notes)
        out.append(n.id().value_or("-"));
    return out;
}

// Writes `bytes` copies of 'a' into the documents folder under the given file name; for example,
// 2560 bytes is what permanentDeleteFreesOnlyRecordings expects the log to report as 3KB.
QString makeAudio(const QString &name, int bytes)
{
    const QString path = AppPaths::documentsDir() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(bytes, 'a'));
    return path;
}

} // namespace

class MeetingNotesNotifierTest : public QObject
{
    Q_OBJECT

private:
    // Home folder for the whole run: initTestCase points NORVEL_HOME_OVERRIDE at it, and folder()
    // is a path inside it.
    QTemporaryDir m_home;
    // Replaced by every start() and reset in cleanup() before Clock::reset(), so the notifier and
    // its repository are gone while the clock override still holds.
    std::unique_ptr<ProviderContainer> m_c;
    // Ids handed to the fake cloud deleter, in call order; each id is appended before any failure
    // is thrown, so failed deletes are listed too.
    QStringList m_cloudDeletes;
    bool m_cloudFails = false;
    // Milliseconds the fake cloud deleter waits before recording; a nonzero value lets a timer run
    // in the middle of a purge.
    int m_cloudDelayMs = 0;
    // Test time in microseconds since the epoch, returned by the clock override; tests move it
    // forward by kMinuteUs to get a distinct edit time.
    qint64 m_now = 1'750'000'000'000'000;

    QString folder() const { return m_home.path() + "/support/norvel_data"; }

    // A container whose store starts with these notes on disk.
    MeetingNotesNotifier &start(const QList<MeetingNote> &onDisk)
    {
        // Clears whatever a previous test or data row left on disk, so only onDisk is loaded.
        QDir(folder()).removeRecursively();
        {
            MeetingNoteRepository seed(folder());
            // Notes are upserted from the last to the first.
            for (auto it = onDisk.rbegin(); it != onDisk.rend(); ++it)
                seed.upsert(*it);
        } // written when it goes
        // Both the seed and this override open a repository over folder(), so the container loads
        // exactly what the seed wrote.
        m_c = std::make_unique<ProviderContainer>();
        m_c->overrideWith(meetingNoteRepositoryProvider,
                          [this](ProviderContainer &) { return std::make_shared<MeetingNoteRepository>(folder()); });
        m_c->overrideWith(cloudNoteDeleterProvider, [this](ProviderContainer &) {
            // Optionally sleeps, records the id, then throws "offline" when m_cloudFails is set;
            // trashAndRestore expects that message in the log.
            return std::make_shared<CloudNoteDeleter>(CloudNoteDeleter{[this](QString id) -> QCoro::Task<void> {
                if (m_cloudDelayMs)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(m_cloudDelayMs));
                m_cloudDeletes.append(id);
                if (m_cloudFails)
                    throw std::runtime_error("offline");
            }});
        });
        MeetingNotesNotifier &n = m_c->read(meetingNotesProvider);
        // Waits for the first load and its start-up sweeps and migrations, so callers see their
        // outcome straight away.
        runTask(n.ready());
        return n;
    }
    MeetingNoteRepository &repo() { return m_c->read(meetingNoteRepositoryProvider); }
    // For example, minutesAgo(5) is m_now − 300,000,000 µs.
    DateTime minutesAgo(int m) const { return DateTime::fromEpochUs(m_now - m * kMinuteUs, false); }

private Q_SLOTS:
    // Set once, before any test builds a path, so every container in the run resolves under
    // m_home.
    void initTestCase() { qputenv("NORVEL_HOME_OVERRIDE", m_home.path().toUtf8()); }
    // Clears the per-test fake settings, so a failing or slow cloud from one test never carries
    // into the next.
    void init()
    {
        Clock::setOverride([this] { return m_now; });
        m_cloudDeletes.clear();
        m_cloudFails = false;
        m_cloudDelayMs = 0;
    }
    void cleanup()
    {
        m_c.reset();
        Clock::reset();
    }

    // The trashed note "gone" is left out, and live notes come newest first: "b" (1 minute ago)
    // before "a" (5 minutes ago).
    void startsLoadingThenPublishesTheLiveNotes()
    {
        start({MeetingNote({.id = "a", .transcript = "t", .createdDate = minutesAgo(5)}),
               MeetingNote({.id = "b", .transcript = "t", .createdDate = minutesAgo(1)}),
               MeetingNote({.id = "gone", .transcript = "t", .deletedAt = minutesAgo(1)})});
        QCOMPARE(ids(m_c->read(meetingNotesProvider).state().value()), (QStringList{"b", "a"}));

        // A second container with only the repository overridden, over the same folder, also
        // publishes the 2 live notes.
        ProviderContainer fresh;
        fresh.overrideWith(meetingNoteRepositoryProvider,
                           [this](ProviderContainer &) { return std::make_shared<MeetingNoteRepository>(folder()); });
        runTask(fresh.read(meetingNotesProvider).ready());
        QCOMPARE(fresh.read(meetingNotesProvider).state().value().size(), 2);
    }

    // The first build clears every processing flag without the one-hour age check: "text" was
    // updated only a minute ago and is still swept.
    void firstBuildSweepsEveryOrphan()
    {
        LogCapture log;
        start({MeetingNote({.id = "text",
                            .transcript = "words",
                            .processing = true,
                            .processingStage = "Summarizing",
                            .processingProgress = 0.4,
                            .updatedDate = minutesAgo(1)}),
               MeetingNote({.id = "blank",
                            .transcript = "   ",
                            .title = " ",
                            .processing = true,
                            .updatedDate = minutesAgo(120)}),
               MeetingNote({.id = "pending", .transcript = "Recording…", .tags = {"recording"}, .processing = true}),
               MeetingNote({.id = "recovered",
                            .transcript = "partial",
                            .tags = {"recovered"},
                            .processing = true,
                            .processingCancelled = true}),
               MeetingNote({.id = "trashed", .transcript = "", .processing = true, .deletedAt = minutesAgo(300)}),
               // Finished notes: one whose compression the program did not live to end, one that failed.
               MeetingNote({.id = "compressing",
                            .transcript = "words",
                            .processingStage = MeetingNoteRepository::compressingStage,
                            .processingProgress = 0.97,
                            .updatedDate = minutesAgo(3)}),
               MeetingNote({.id = "failed", .transcript = "", .processingStage = "Failed — tap to retry"})});
        // The stage the sweep gives notes it cannot finish, pinned to its exact text.
        const QString interrupted = MeetingNotesNotifier::interruptedStage;
        QCOMPARE(interrupted, QStringLiteral("Interrupted — tap to retry"));
        // Dereferences getById directly, so every listed id must still exist after the sweep.
        auto n = [&](const char *id) { return *repo().getById(id); };
        // A note with real words is cleared silently: no processing flag, stage or progress.
        QVERIFY(!n("text").processing() && !n("text").processingStage() && !n("text").processingProgress());
        QCOMPARE(n("blank").processingStage(), std::optional<QString>(interrupted));
        QCOMPARE(n("pending").processingStage(), std::optional<QString>(interrupted));
        QCOMPARE(n("recovered").processingStage(), std::optional<QString>(interrupted));
        QVERIFY(n("recovered").processingCancelled());
        // A trashed note keeps its processing flag; the sweep leaves the trash alone.
        QVERIFY(n("trashed").processing());
        // A finished note stuck at the compressing stage loses that stage and its progress.
        QVERIFY(!n("compressing").processingStage() && !n("compressing").processingProgress());
        QCOMPARE(n("compressing").updatedDate(), std::optional<DateTime>(minutesAgo(3)));
        QCOMPARE(n("failed").processingStage(), std::optional<QString>("Failed — tap to retry"));
        // Clearing what no job will finish is no edit: another device's later change must still win.
        QCOMPARE(n("text").updatedDate(), std::optional<DateTime>(minutesAgo(1)));
        QCOMPARE(n("blank").updatedDate(), std::optional<DateTime>(minutesAgo(120)));
        // Worked count: "blank", "pending" and "recovered" are interrupted (3), while "text" and
        // "compressing" are cleared silently (2).
        QVERIFY(log.contains("[MeetingNotes] Stale-processing sweep: 3 interrupted, 2 silent-clear"));
    }

    // A note written before the start-up sequence got its turn (a job under way on it) is no orphan.
    void firstSweepSparesNotesWrittenSinceTheLoad()
    {
        // Builds a first container on an empty folder; the notes below are then written to disk
        // behind its back.
        start({});
        {
            MeetingNoteRepository seed(folder());
            seed.upsert(
                MeetingNote({.id = "orphan", .transcript = "t", .processing = true, .updatedDate = minutesAgo(1)}));
            seed.upsert(
                MeetingNote({.id = "resumed", .transcript = "t", .processing = true, .updatedDate = minutesAgo(1)}));
        }
        // A new container, without the cloud override, whose notifier starts by loading those two
        // notes.
        m_c = std::make_unique<ProviderContainer>();
        m_c->overrideWith(meetingNoteRepositoryProvider,
                          [this](ProviderContainer &) { return std::make_shared<MeetingNoteRepository>(folder()); });
        MeetingNotesNotifier &n = m_c->read(meetingNotesProvider); // the load is under way
        // Created and updated while the load runs, so both count as written since the load and the
        // first sweep must spare them.
        const auto pending = runTask(
            n.createNote(MeetingNote({.transcript = "Recording…", .tags = {"recording"}, .processing = true})));
        runTask(n.updateNote("resumed", {.processingStage = "Transcribing"}));
        runTask(n.ready());
        // "orphan" was untouched since the load and is swept; "pending" and "resumed" keep their
        // processing flag.
        QVERIFY(!repo().getById("orphan")->processing());
        QVERIFY(repo().getById(*pending->id())->processing());
        QVERIFY(repo().getById("resumed")->processing());
    }

    // After the first build, only processing notes untouched for at least an hour are cleared: 59
    // minutes is kept, 61 is cleared.
    void laterBuildsKeepTheOneHourRule()
    {
        MeetingNotesNotifier *n = &start({});
        repo().upsert(
            MeetingNote({.id = "fresh", .transcript = "t", .processing = true, .updatedDate = minutesAgo(59)}));
        repo().upsert(
            MeetingNote({.id = "stale", .transcript = "t", .processing = true, .updatedDate = minutesAgo(61)}));
        // A note with only createdDate given, exactly 60 minutes old, is also cleared.
        repo().upsert(
            MeetingNote({.id = "edge", .transcript = "t", .processing = true, .createdDate = minutesAgo(60)}));
        // Forces a later build; the notifier is then read again from the container rather than
        // through the old reference.
        m_c->invalidate(meetingNotesProvider);
        n = &m_c->read(meetingNotesProvider);
        runTask(n->ready());
        QVERIFY(repo().getById("fresh")->processing());
        QVERIFY(!repo().getById("stale")->processing());
        QVERIFY(!repo().getById("edge")->processing());
    }

    // A program ended between compressing a recording and saving its note left the note naming the
    // deleted WAV: the start points it at the M4A beside it, on disk, when both are recordings.
    void startTakesUpTheM4aOfAGoneWav_data()
    {
        // The WAV path is a template, and {docs} and {home} are filled in by the test.
        QTest::addColumn<QString>("wav"); // {docs}: the recordings folder, {home}: outside it
        QTest::addColumn<bool>("wavThere");
        QTest::addColumn<bool>("m4aThere");
        QTest::addColumn<bool>("trashed");
        QTest::addColumn<bool>("takenUp");
        // Only the first two rows move the note: a missing WAV in the recordings folder, named
        // like a recording, with an M4A beside it, whether or not the note is trashed.
        QTest::newRow("WAV gone, M4A beside") << "{docs}/recording_100.wav" << false << true << false << true;
        QTest::newRow("in the trash") << "{docs}/recording_101.wav" << false << true << true << true;
        QTest::newRow("WAV still there") << "{docs}/recording_102.wav" << true << true << false << false;
        QTest::newRow("no M4A") << "{docs}/recording_103.wav" << false << false << false << false;
        QTest::newRow("outside the recordings folder") << "{home}/recording_104.wav" << false << true << false << false;
        QTest::newRow("not named like a recording") << "{docs}/meeting.wav" << false << true << false << false;
    }
    void startTakesUpTheM4aOfAGoneWav()
    {
        QFETCH(QString, wav);
        QFETCH(bool, wavThere);
        QFETCH(bool, m4aThere);
        QFETCH(bool, trashed);
        QFETCH(bool, takenUp);
        // Fills in the template, for example "{docs}/recording_100.wav" becomes documentsDir() +
        // "/recording_100.wav".
        wav.replace("{docs}", AppPaths::documentsDir()).replace("{home}", m_home.path());
        // Drops ".wav" and adds ".m4a", so both files differ only in extension.
        const QString m4a = wav.chopped(4) + ".m4a";
        // Removes leftovers from earlier rows, then creates each file the row wants as an empty
        // file.
        for (const auto &[path, there] : {std::pair{wav, wavThere}, std::pair{m4a, m4aThere}}) {
            QFile::remove(path);
            if (there)
                QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        }
        const std::optional<DateTime> deleted = trashed ? std::optional(minutesAgo(2)) : std::nullopt;
        start({MeetingNote({.id = "a",
                            .transcript = "t",
                            .localAudioPath = wav,
                            .updatedDate = minutesAgo(30),
                            .deletedAt = deleted})});
        const QString expected = takenUp ? m4a : wav;
        QCOMPARE(repo().getById("a")->localAudioPath(), std::optional<QString>(expected));
        // The repair leaves updatedDate alone, so it never outranks a real edit made elsewhere.
        QCOMPARE(repo().getById("a")->updatedDate(), std::optional<DateTime>(minutesAgo(30))); // nobody's edit
        // Waits for the repository's pending disk write and requires it to report true.
        QVERIFY(runTask(repo().changesOnDisk()));
        // A separate repository reads the file back, showing that the new path was saved and not
        // only held in memory.
        MeetingNoteRepository stored(folder());
        runTask(stored.loadFromDisk());
        QCOMPARE(stored.getById("a")->localAudioPath(), std::optional<QString>(expected));
    }

    // "keep" has its own fields, so the test can show that an existing variant is never
    // overwritten.
    void transcriptsMoveIntoVersionsOnce()
    {
        LogCapture log;
        const NoteVariant keep{.transcript = "own", .structuredTranslated = true};
        start({MeetingNote({.id = "m",
                            .transcript = "t",
                            .title = "T",
                            .tags = {"x"},
                            .category = "lecture",
                            .transcriptsByLang = {{"en", "hello"}, {"ja", ""}},
                            .updatedDate = minutesAgo(5)}),
               MeetingNote({.id = "k",
                            .transcript = "t",
                            .transcriptsByLang = {{"en", "other"}},
                            .variantsByLang = {{"en", keep}}})});
        const MeetingNote m = *repo().getById("m");
        // Only "en" becomes a variant, because the empty "ja" transcript is dropped.
        QCOMPARE(m.variantsByLang().keys(), QList<QString>{"en"});
        const NoteVariant v = *m.variantsByLang().value("en");
        // The variant takes the transcript plus the note's title, tags and category.
        QCOMPARE(v, (NoteVariant{.transcript = "hello", .title = "T", .tags = {"x"}, .category = "lecture"}));
        // "k" already had an "en" variant, which wins over its old transcript.
        QCOMPARE(*repo().getById("k")->variantsByLang().value("en"), keep);
        QCOMPARE(m.updatedDate(), std::optional<DateTime>(minutesAgo(5))); // the same content, in its newer form
        QVERIFY(log.contains("[MeetingNotes] Migrated transcripts_by_lang → variants_by_lang for 1 note(s)"));

        log.clear();
        // A rebuild must not migrate again, because the old map is gone after the first migration.
        m_c->invalidate(meetingNotesProvider);
        runTask(m_c->read(meetingNotesProvider).ready());
        QVERIFY(!log.contains("Migrated"));
    }

    void operationsRepublish()
    {
        MeetingNotesNotifier &n = start({MeetingNote({.id = "a", .transcript = "t", .createdDate = minutesAgo(10)})});
        QSignalSpy published(&n, &NotifierBase::changed);

        // Creating with a taken id gives the note a new id; it then leads the list and emits
        // exactly one change signal.
        const auto created = runTask(n.createNote(MeetingNote({.id = "a", .transcript = "new"})));
        QVERIFY(created && created->id() != "a");
        QCOMPARE(ids(n.state().value()).first(), *created->id());
        QCOMPARE(published.size(), 1);

        // An unknown id emits no change signal.
        runTask(n.togglePin("nope"));
        QCOMPARE(published.size(), 1);
        // Moves the clock one minute on, so the pin's new updatedDate differs from any earlier
        // time.
        m_now += kMinuteUs;
        runTask(n.togglePin("a"));
        QVERIFY(repo().getById("a")->pinned());
        QCOMPARE(repo().getById("a")->updatedDate(), std::optional<DateTime>(DateTime::nowWithOffset()));
        runTask(n.toggleStar("a"));
        QVERIFY(repo().getById("a")->starred());

        const qsizetype before = published.size();
        runTask(n.updateNote("a", {.title = "Named"}));
        // A field update emits exactly one more change signal.
        QCOMPARE(published.size(), before + 1);
    }

    void trashAndRestore()
    {
        MeetingNotesNotifier &n
            = start({MeetingNote({.id = "a", .transcript = "t"}), MeetingNote({.id = "b", .transcript = "t"})});
        // The second argument false trashes the note without a cloud delete.
        runTask(n.deleteNote("a", false));
        QVERIFY(m_cloudDeletes.isEmpty());
        QCOMPARE(ids(n.listDeleted()), QStringList{"a"});
        QCOMPARE(ids(n.state().value()), QStringList{"b"});

        LogCapture log;
        m_cloudFails = true;
        // The default call also deletes in the cloud; here that fails, the failure is only logged,
        // and the note still leaves the live list.
        runTask(n.deleteNote("b"));
        QCOMPARE(m_cloudDeletes, QStringList{"b"});
        QVERIFY(log.contains("[Notes] Cloud delete failed: offline"));
        QVERIFY(n.state().value().isEmpty());

        runTask(n.restoreNote("a"));
        QCOMPARE(ids(n.state().value()), QStringList{"a"});
    }

    // Permanent deletion removes a recording-named file in the documents folder, leaves a file
    // outside it alone, and stays quiet about a missing file.
    void permanentDeleteFreesOnlyRecordings()
    {
        const QString audio = makeAudio("recording_1700000000000.m4a", 2560);
        const QString foreign = m_home.path() + "/notes.txt";
        QFile(foreign).open(QIODevice::WriteOnly);
        MeetingNotesNotifier &n
            = start({MeetingNote({.id = "a", .transcript = "t", .localAudioPath = audio}),
                     MeetingNote({.id = "b", .transcript = "t", .localAudioPath = foreign}),
                     MeetingNote({.id = "c", .transcript = "t", .localAudioPath = audio + ".gone"})});
        LogCapture log;
        runTask(n.permanentDeleteNote("a"));
        QVERIFY(!QFile::exists(audio));
        // 2560 bytes is logged as 3KB.
        QVERIFY(log.contains("[Notes] Freed 3KB audio for permanent-deleted a"));
        runTask(n.permanentDeleteNote("b"));
        QVERIFY(QFile::exists(foreign));
        QVERIFY(log.contains("[Notes] Left alone an audio path outside the recordings folder: " + foreign));
        log.clear();
        runTask(n.permanentDeleteNote("c"));
        // A missing file produces no "[Notes]" log line at all.
        QVERIFY(log.lines().filter("[Notes]").isEmpty());
        QVERIFY(!repo().getById("a") && !repo().getById("b") && !repo().getById("c"));
        // Every permanent delete goes to the cloud, whatever happens to the audio.
        QCOMPARE(m_cloudDeletes, (QStringList{"a", "b", "c"}));
    }

    void emptyTrashDeletesExactlyWhatWasInIt()
    {
        const QString audioA = makeAudio("recording_1.wav", 10);
        const QString audioR = makeAudio("recording_2.wav", 10);
        const QString audioL = makeAudio("recording_3.wav", 10);
        MeetingNotesNotifier &n
            = start({MeetingNote({.id = "a", .transcript = "t", .localAudioPath = audioA, .deletedAt = minutesAgo(3)}),
                     MeetingNote({.id = "r", .transcript = "t", .localAudioPath = audioR, .deletedAt = minutesAgo(2)}),
                     MeetingNote({.id = "late", .transcript = "t", .localAudioPath = audioL}),
                     MeetingNote({.transcript = "no id", .deletedAt = minutesAgo(9)})});
        // Each cloud deletion waits 30 ms, so the 10 ms timer fires while the first one is under
        // way.
        m_cloudDelayMs = 30;
        // While the first cloud deletion runs, "r" is restored and "late" is trashed.
        QTimer::singleShot(10, this, [&] {
            runTask(n.restoreNote("r"));
            runTask(n.deleteNote("late", false));
        });
        m_cloudDelayMs = 30;
        // Purges only the notes trashed when it began: "a" goes with its audio, restored "r" keeps
        // its audio, and newly trashed "late" never reaches the cloud.
        runTask(n.emptyTrash());
        QVERIFY(!repo().getById("a"));
        QVERIFY(repo().getById("r") && !repo().getById("r")->deletedAt());
        QVERIFY(repo().getById("late") && repo().getById("late")->deletedAt());
        QVERIFY(!QFile::exists(audioA));
        QVERIFY(QFile::exists(audioR)); // restored while the trash was being emptied: keeps its recording
        QVERIFY(QFile::exists(audioL));
        QVERIFY(!m_cloudDeletes.contains("late"));
        QCOMPARE(ids(n.state().value()), QStringList{"r"});
        // "late" is the only note left in the trash, because the note without an id was purged
        // with the rest.
        QCOMPARE(ids(n.listDeleted()), QStringList{"late"}); // the note without id went with the listed trash
    }

    // Two notes that play one file (an older build could recover a recording still being made): purging
    // one leaves the file to the other, and the last one to go takes it along.
    void purgeKeepsAudioAnotherNoteUses_data()
    {
        // true purges by emptying the trash; false deletes "a" permanently.
        QTest::addColumn<bool>("emptyTrash"); // else the first is deleted permanently
        QTest::addColumn<bool>("otherTrashed");
        QTest::addColumn<bool>("kept");
        QTest::newRow("delete permanently, other live") << false << false << true;
        QTest::newRow("delete permanently, other in the trash") << false << true << true;
        QTest::newRow("empty the trash, other live") << true << false << true;
        // Only when both notes sharing the file are purged together does the file go.
        QTest::newRow("empty the trash, both in it") << true << true << false;
    }
    void purgeKeepsAudioAnotherNoteUses()
    {
        QFETCH(bool, emptyTrash);
        QFETCH(bool, otherTrashed);
        QFETCH(bool, kept);
        const QString audio = makeAudio("recording_1700000000001.wav", 10);
        const std::optional<DateTime> otherDeleted = otherTrashed ? std::optional(minutesAgo(2)) : std::nullopt;
        MeetingNotesNotifier &n
            = start({MeetingNote({.id = "a", .transcript = "t", .localAudioPath = audio, .deletedAt = minutesAgo(3)}),
                     MeetingNote({.id = "b", .transcript = "t", .localAudioPath = audio, .deletedAt = otherDeleted})});
        // Either way "a" is removed, and the file is kept while "b" still points at it.
        runTask(emptyTrash ? n.emptyTrash() : n.permanentDeleteNote("a"));
        QVERIFY(!repo().getById("a"));
        QCOMPARE(QFile::exists(audio), kept);
        // When the file is already gone, the check on "b" is skipped.
        if (!kept)
            return;
        // The last note using the file takes it along.
        runTask(n.permanentDeleteNote("b"));
        QVERIFY(!QFile::exists(audio));
    }

    // Tag removal is case sensitive, removes every copy of the tag, and skips trashed notes: "b"
    // keeps "work" and trashed "c" keeps "Work".
    void removeTagEverywhere()
    {
        LogCapture log;
        MeetingNotesNotifier &n
            = start({MeetingNote({.id = "a", .transcript = "t", .tags = {"Work", "x", "Work"}}),
                     MeetingNote({.id = "b", .transcript = "t", .tags = {"work"}}),
                     MeetingNote({.id = "c", .transcript = "t", .tags = {"Work"}, .deletedAt = minutesAgo(1)}),
                     MeetingNote({.id = "d", .transcript = "t", .tags = {"q1%1-goals"}})});
        runTask(n.removeTagFromAllNotes("Work"));
        QCOMPARE(repo().getById("a")->tags(), QStringList{"x"});
        QCOMPARE(repo().getById("b")->tags(), QStringList{"work"});
        QCOMPARE(repo().getById("c")->tags(), QStringList{"Work"});
        // Only "a" changed, so the count is 1.
        QVERIFY(log.contains("[MeetingNotes] removeTagFromAllNotes: removed \"Work\" from 1 note(s)"));
        // A placeholder inside the tag is text, not a place for the count.
        runTask(n.removeTagFromAllNotes("q1%1-goals"));
        // "%1" in the tag shows up literally, and the count still reads 1.
        QVERIFY(log.contains("[MeetingNotes] removeTagFromAllNotes: removed \"q1%1-goals\" from 1 note(s)"));

        QSignalSpy published(&n, &NotifierBase::changed);
        // A tag no note has emits no change signal.
        runTask(n.removeTagFromAllNotes("none"));
        QCOMPARE(published.size(), 0);
    }
};

QTEST_GUILESS_MAIN(MeetingNotesNotifierTest)
#include "meeting_notes_notifier_test.moc"
