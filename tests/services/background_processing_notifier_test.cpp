/*
 * Tests the background job runner with a scripted body and an in-memory note store. Every job runs
 * fakeBody: it marks its script started, sets a stage, then waits in one raced stage until the
 * test emits that script's release signal, and afterwards fails or writes a title. The scripts,
 * keyed by note id and type, set failure and stage limits and record whether the body finished and
 * whether its stage work was cancelled. Note writes, telemetry events and recording completions
 * reach the test through the Environment callbacks, so tests assert on runner state, note fields,
 * events and log lines. With the time scale set in init, a watchdog of tens of "seconds" fires
 * within tens of milliseconds.
 */
#include "coro_test.h"
#include "log_capture.h"
#include "services/background_processing_notifier.h"

#include <QtTest>

#include <map>

using namespace norvel;
using namespace norvel::test;

namespace {

// A job of any type with the watchdog the test wants.
class FakeJob final : public BackgroundJob
{
public:
    // The default watchdog of 10000 never fires within a test; only the time-limit tests pass a
    // small one.
    FakeJob(QString noteId, JobType type, int watchdog = 10000)
        : BackgroundJob(std::move(noteId)), m_type(type), m_watchdog(watchdog)
    { }
    JobType type() const override { return m_type; }
    int watchdogSeconds() const override { return m_watchdog; }
    // Yields e.g. "Fake RecordingJob", which the runner writes as "Queued — Fake RecordingJob".
    QString queuedText() const override { return QStringLiteral("Fake ") + typeName(); }

private:
    JobType m_type;
    int m_watchdog;
};

// Exists only to carry the signal that the body awaits and to serve as context for the cancel
// hook.
class Release : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void released();
};

// How one fake body behaves: it shows a stage, waits in one raced stage until released, then fails or
// writes its result.
struct Script
{
    // Passed to runStage as the stage's limit; the stage-limit row sets 30, so the stage times
    // out.
    double stageLimit = 100000;
    bool fail = false;
    bool started = false;
    bool finished = false; // the body itself ran to its end (also after the runner gave up on it)
    // Set by the cancel hook when the runner cuts the stage's work by a time limit or a cancel.
    bool workCancelled = false;
    Release release;
};

// The processing fields and title a change sets, under the note file's keys; a cleared field is an
// invalid value.
QVariantMap fieldsOf(const MeetingNote::Changes &c)
{
    // Only fields set in the change appear. For the nested optionals, a set outer value with an
    // empty inner one becomes an invalid QVariant, meaning the field was cleared.
    QVariantMap out;
    auto orNone = [](const auto &v) { return v ? QVariant(*v) : QVariant(); };
    if (c.title)
        out.insert(QStringLiteral("title"), orNone(*c.title));
    if (c.processing)
        out.insert(QStringLiteral("processing"), *c.processing);
    if (c.processingStage)
        out.insert(QStringLiteral("processingStage"), orNone(*c.processingStage));
    if (c.processingProgress)
        out.insert(QStringLiteral("processingProgress"), orNone(*c.processingProgress));
    if (c.processingCancelled)
        out.insert(QStringLiteral("processingCancelled"), *c.processingCancelled);
    return out;
}

struct FakeNotes
{
    // notes holds each note's merged current fields; writes keeps every update in order, for
    // counting writes and replaying stages.
    QHash<QString, QVariantMap> notes;
    QList<QPair<QString, QVariantMap>> writes;

    // Applies the change at once and completes without suspending.
    QCoro::Task<void> update(QString id, MeetingNote::Changes typed)
    {
        const QVariantMap changes = fieldsOf(typed);
        writes.append({id, changes});
        // operator[] creates an empty note on its first write.
        auto &note = notes[id];
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            note.insert(it.key(), it.value());
        co_return;
    }
    QVariant field(const QString &id, const QString &key) const { return notes.value(id).value(key); }
    // Replays every stage write for the note in order; a cleared stage reads as an empty string,
    // so a successful recording gives "Queued — Fake RecordingJob", "Working", "".
    QStringList stages(const QString &id) const
    {
        QStringList out;
        for (const auto &[wid, changes] : writes)
            if (wid == id && changes.contains(QStringLiteral("processingStage")))
                out << changes.value(QStringLiteral("processingStage")).toString();
        return out;
    }
};

QCoro::Task<void> fakeBody(std::shared_ptr<JobRun> run, std::shared_ptr<Script> s)
{
    s->started = true;
    // The "Working" stage with progress 0.5 is the second stage write stages() sees.
    run->setStage(QStringLiteral("Working"), 0.5);
    // The work registers its cancel hook and then waits for the release signal; runStage races it
    // against the stage limit and the run's cancellation.
    auto wait = [s](CancelToken work) -> QCoro::Task<void> {
        work.onCancel(&s->release, [s] { s->workCancelled = true; });
        co_await qCoro(&s->release, &Release::released);
    };
    auto stage = run->runStage<void>(std::move(wait), s->stageLimit);
    // When the stage is cut by a limit or a cancel, the body never reaches the lines below, as the
    // watchdog and cancel tests see by finished staying false.
    co_await std::move(stage);
    s->finished = true;
    // Thrown after finished is set, so the failing row's body counts as finished; the runner
    // reports it as "runtime_error".
    if (s->fail)
        throw std::runtime_error("boom");
    // (a braced map inside co_await trips GCC 12)
    MeetingNote::Changes result{.title = QStringLiteral("done ") + run->job().typeName(), .processing = false};
    auto update = run->updateNote(result);
    co_await std::move(update);
}

} // namespace

class BackgroundProcessingNotifierTest : public QObject
{
    Q_OBJECT

    FakeNotes notes;
    QList<QVariantMap> events;
    QStringList completed;
    // Key is the note id followed by the type name, e.g. "A" and recording give "ARecordingJob".
    std::map<QString, std::shared_ptr<Script>> scripts; // by note id + type name
    std::unique_ptr<BackgroundProcessingNotifier> runner;

    // Creates the script on first use, so a test can set it up before enqueueing and the body then
    // gets that same object.
    std::shared_ptr<Script> script(const QString &noteId, JobType type)
    {
        auto &s = scripts[noteId + BackgroundJob::typeName(type)];
        if (!s)
            s = std::make_shared<Script>();
        return s;
    }

    // Returns whether the runner accepted the job; a duplicate gives false.
    bool enqueue(const QString &noteId, JobType type, int watchdog = 10000)
    {
        return runner->enqueue(FakeJob(noteId, type, watchdog));
    }

private Q_SLOTS:
    void init()
    {
        notes = {};
        events.clear();
        completed.clear();
        scripts.clear();
        BackgroundProcessingNotifier::Environment env;
        // Note writes go to the in-memory store, and the returned task completes at once.
        env.updateNote = [this](QString id, MeetingNote::Changes changes) { return notes.update(id, changes); };
        // Each event is stored with its name under "_name" beside its context.
        env.event = [this](QString name, QVariantMap ctx) {
            ctx.insert(QStringLiteral("_name"), name);
            events.append(ctx);
        };
        env.onRecordingComplete = [this](QString id) { completed << id; };
        // The runner asks whether a note is marked processing; cancelling a note with no job
        // relies on this.
        env.isProcessing = [this](QString id) { return notes.field(id, QStringLiteral("processing")).toBool(); };
        // Every job's body is fakeBody, with the script of its note and type.
        runner = std::make_unique<BackgroundProcessingNotifier>(
            env, [this](std::shared_ptr<const BackgroundJob> job, std::shared_ptr<JobRun> run) {
                return fakeBody(run, script(job->noteId, job->type()));
            });
        runner->setTimeScaleForTesting(1.0); // a "second" lasts 1 ms
    }

    void cleanup() { runner.reset(); }

    // Two slots run at once. state lists each running note once, then the note of each queued job
    // in order.
    void firstInFirstOutWithTwoNotesInProgress()
    {
        LogCapture log;
        enqueue("A", JobType::recording);
        enqueue("B", JobType::recording);
        enqueue("C", JobType::recording);
        // A's translation queues behind C although A is running: the queue is first in, first out.
        enqueue("A", JobType::translate);
        QCOMPARE(runner->state(), QStringList({"A", "B", "C", "A"}));
        QVERIFY(script("A", JobType::recording)->started);
        QVERIFY(script("B", JobType::recording)->started);
        // C waits, and so does A's translation behind it although A is in progress.
        QVERIFY(!script("C", JobType::recording)->started);
        QVERIFY(!script("A", JobType::translate)->started);
        QVERIFY(log.contains("[BackgroundProcessing] Queued RecordingJob for C (active=2/2, queue=1)"));
        QCOMPARE(notes.field("C", "processingStage").toString(), QStringLiteral("Queued — Fake RecordingJob"));
        QCOMPARE(notes.field("C", "processing"), QVariant(true));

        // Ending A's recording frees a slot, which C takes; A's translation is still behind it.
        Q_EMIT script("A", JobType::recording)->release.released();
        QTRY_VERIFY(script("C", JobType::recording)->started);
        QVERIFY(!script("A", JobType::translate)->started);
        QCOMPARE(runner->state(), QStringList({"B", "C", "A"}));
        QVERIFY(log.contains("[BackgroundProcessing] Starting RecordingJob for C (watchdog=10000s)"));

        // Ending B frees the slot A's translation waits for.
        Q_EMIT script("B", JobType::recording)->release.released();
        QTRY_VERIFY(script("A", JobType::translate)->started);
        QCOMPARE(runner->state(), QStringList({"C", "A"}));
    }

    void jobOfANoteInProgressTakesNoExtraPlace()
    {
        enqueue("A", JobType::recording);
        // Counted before the second enqueue: A's recording wrote its queued text once even though
        // it started at once.
        const int queuedWritesForA = int(notes.stages("A").count(QStringLiteral("Queued — Fake RecordingJob")));
        enqueue("A", JobType::translate);
        enqueue("B", JobType::reAnalyze);
        // A's second job starts at once without taking a slot, so B still finds a free one; state
        // lists A once.
        QVERIFY(script("A", JobType::translate)->started);
        QVERIFY(script("B", JobType::reAnalyze)->started);
        QCOMPARE(runner->state(), QStringList({"A", "B"}));
        // A note with a running job shows no queued text for its second job.
        QCOMPARE(queuedWritesForA, 1);
        QVERIFY(!notes.stages("A").contains(QStringLiteral("Queued — Fake TranslateJob")));
    }

    // A note id is text: a placeholder in it is logged as written.
    void noteIdWithPlaceholderIsLoggedWhole()
    {
        LogCapture log;
        enqueue("A", JobType::recording);
        enqueue("B", JobType::recording);
        // The third note queues, since A and B hold both slots.
        enqueue("n%1", JobType::recording);
        QVERIFY(log.contains("[BackgroundProcessing] Queued RecordingJob for n%1 (active=2/2, queue=1)"));
        Q_EMIT script("A", JobType::recording)->release.released();
        QTRY_VERIFY(script("n%1", JobType::recording)->started);
        QVERIFY(log.contains("[BackgroundProcessing] Starting RecordingJob for n%1 (watchdog=10000s)"));
        Q_EMIT script("B", JobType::recording)->release.released();
        // Releases the rest so no body is left waiting when the test ends.
        Q_EMIT script("n%1", JobType::recording)->release.released();
        QTRY_VERIFY(script("n%1", JobType::recording)->finished);
    }

    void duplicateIsDropped_data()
    {
        QTest::addColumn<bool>("whileRunning");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("running")
            << true
            << "[BackgroundProcessing] Skipping duplicate TranslateJob for A (activeSameType=true, queuedSameType=false)";
        QTest::newRow("queued")
            << false
            << "[BackgroundProcessing] Skipping duplicate TranslateJob for A (activeSameType=false, queuedSameType=true)";
    }
    // A second job of the same type for the same note is refused whether the first is running or
    // queued.
    void duplicateIsDropped()
    {
        QFETCH(bool, whileRunning);
        QFETCH(QString, logLine);
        // In the queued row X and Y fill both slots, so A's translation stays queued.
        if (!whileRunning) {
            enqueue("X", JobType::recording);
            enqueue("Y", JobType::recording);
        }
        QVERIFY(enqueue("A", JobType::translate));
        const auto before = runner->state();
        const auto writesBefore = notes.writes.size();
        LogCapture log;
        // The refusal logs which check matched and leaves both the runner state and the note
        // untouched.
        QVERIFY(!enqueue("A", JobType::translate));
        QVERIFY2(log.lines().contains(logLine), qPrintable(log.lines().join('\n')));
        QCOMPARE(runner->state(), before);
        QCOMPARE(notes.writes.size(), writesBefore);
        // Another type for the same note is taken.
        QVERIFY(enqueue("A", JobType::reAnalyze));
        QVERIFY(log.contains("[BackgroundProcessing] Queued ReAnalyzeJob for A"));
    }

    void successEndsProcessingAndReportsCompletion()
    {
        enqueue("A", JobType::recording);
        enqueue("B", JobType::translate);
        Q_EMIT script("A", JobType::recording)->release.released();
        Q_EMIT script("B", JobType::translate)->release.released();
        QTRY_COMPARE(runner->state(), QStringList());
        // Each note ends with processing false and stage and progress cleared.
        for (const QString id : {"A", "B"}) {
            QCOMPARE(notes.field(id, "processing"), QVariant(false));
            QVERIFY(notes.field(id, "processingStage").isNull());
            QVERIFY(notes.field(id, "processingProgress").isNull());
        }
        QCOMPARE(notes.stages("A"), QStringList({"Queued — Fake RecordingJob", "Working", QString()}));
        // Only a recording posts the completion.
        QCOMPARE(completed, QStringList({"A"}));
        // One "job_done" event per job, carrying the type label, ok true and a duration, and no
        // error.
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].value("_name").toString(), QStringLiteral("job_done"));
        QCOMPARE(events[0].value("type").toString(), QStringLiteral("recording"));
        QCOMPARE(events[0].value("ok"), QVariant(true));
        QVERIFY(events[0].contains("duration_ms"));
        QVERIFY(!events[0].contains("err"));
        QCOMPARE(events[1].value("type").toString(), QStringLiteral("translate"));
    }

    // Each row: what goes wrong, the note's end text, and the flags of "job_done".
    void failureEndTexts_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("err");
        QTest::newRow("body fails") << "fail"
                                    << "Failed — tap to retry" << false << false << "runtime_error";
        QTest::newRow("stage limit") << "stage"
                                     << "Timed out — tap to retry" << false << true << "ProcessingTimeoutException";
        QTest::newRow("watchdog") << "watchdog"
                                  << "Timed out — tap to retry" << false << true << "ProcessingTimeoutException";
        QTest::newRow("cancel") << "cancel"
                                << "Cancelled" << true << false << "ProcessingCancelledException";
    }
    // Each row takes one path to an unsuccessful end and checks the note's final fields, the
    // single event's flags and the log.
    void failureEndTexts()
    {
        QFETCH(QString, how);
        QFETCH(QString, stage);
        QFETCH(bool, cancelled);
        QFETCH(bool, timedOut);
        QFETCH(QString, err);
        LogCapture log;
        auto s = script("A", JobType::recording);
        // Rows differ only here: "fail" makes the body throw after its release, "stage" gives a 30
        // s stage limit, "watchdog" a 40 s job watchdog, and "cancel" cancels the running job.
        s->fail = how == "fail";
        if (how == "stage")
            s->stageLimit = 30;
        enqueue("A", JobType::recording, how == "watchdog" ? 40 : 10000);
        if (how == "fail")
            Q_EMIT s->release.released();
        if (how == "cancel") {
            // A cancel writes "Cancelling…" and logs at once, before the job has ended.
            runner->cancel("A");
            QCOMPARE(notes.field("A", "processingStage").toString(), QStringLiteral("Cancelling…"));
            QVERIFY(log.contains("[BackgroundProcessing] Cancel requested for A"));
        }
        QTRY_COMPARE(runner->state(), QStringList());
        QCOMPARE(notes.field("A", "processingStage").toString(), stage);
        QCOMPARE(notes.field("A", "processing"), QVariant(false));
        QVERIFY(notes.field("A", "processingProgress").isNull());
        // processingCancelled is true only in the cancel row.
        QCOMPARE(notes.field("A", "processingCancelled"), QVariant(cancelled));
        QVERIFY(completed.isEmpty());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].value("ok"), QVariant(false));
        QCOMPARE(events[0].value("cancelled"), QVariant(cancelled));
        QCOMPARE(events[0].value("timed_out"), QVariant(timedOut));
        // err names the exception type, e.g. "ProcessingTimeoutException" for both time limits.
        QCOMPARE(events[0].value("err").toString(), err);
        QVERIFY(log.contains("[BackgroundProcessing] Error processing A: "));
        if (how == "watchdog") {
            QVERIFY(log.contains("[BackgroundProcessing] WATCHDOG fired after 40s for A"));
            QVERIFY(log.contains("[BackgroundProcessing] Error processing A: Processing exceeded 40s deadline"));
        }
        // Time limits and cancels stop the stage's own work too.
        if (how != "fail")
            QTRY_VERIFY(s->workCancelled);
    }

    void bodyOutlivingItsWatchdogCannotOverwriteTheEndText()
    {
        auto s = script("A", JobType::recording);
        s->stageLimit = 100000;
        // A 20 s watchdog, about 20 ms here, fires while the stage still waits, since its own
        // limit is far larger.
        enqueue("A", JobType::recording, 20);
        QTRY_COMPARE(notes.field("A", "processingStage").toString(), QStringLiteral("Timed out — tap to retry"));
        // The stuck stage was cut by the fired token; the body then ends without writing.
        QTRY_VERIFY(s->workCancelled);
        // The release comes after the timeout; the cut body must neither finish nor write a title.
        Q_EMIT s->release.released();
        // Gives a late write time to land before checking that none did.
        QTest::qWait(20);
        QVERIFY(!s->finished);
        QVERIFY(!notes.field("A", "title").isValid());
        QCOMPARE(notes.field("A", "processingStage").toString(), QStringLiteral("Timed out — tap to retry"));
    }

    void cancelOnlyQueuedJobs()
    {
        enqueue("X", JobType::recording);
        enqueue("Y", JobType::recording);
        // Both of A's jobs are queued behind X and Y.
        enqueue("A", JobType::recording);
        enqueue("A", JobType::translate);
        LogCapture log;
        // A cancel of a note with only queued jobs drops them and marks the note cancelled at
        // once.
        runner->cancel("A");
        QVERIFY(log.contains("[BackgroundProcessing] Dropped 2 queued job(s) for A"));
        QCOMPARE(runner->state(), QStringList({"X", "Y"}));
        QCOMPARE(notes.field("A", "processingStage").toString(), QStringLiteral("Cancelled"));
        QCOMPARE(notes.field("A", "processing"), QVariant(false));
        QCOMPARE(notes.field("A", "processingCancelled"), QVariant(true));
        Q_EMIT script("X", JobType::recording)->release.released();
        QTRY_COMPARE(runner->state(), QStringList({"Y"}));
        QVERIFY(!script("A", JobType::recording)->started);

        // A note with neither running nor queued jobs is left alone.
        const auto writes = notes.writes.size();
        // Z has no job and is not marked processing, so nothing is written.
        runner->cancel("Z");
        QCOMPARE(notes.writes.size(), writes);

        // One still marked processing by an earlier run (no job holds it) is cleared as cancelled.
        notes.notes["P"] = {{QStringLiteral("processing"), true}, {QStringLiteral("processingProgress"), 0.3}};
        // P has no job but is marked processing, so it is ended as cancelled; its progress key
        // must stay present with an invalid value, meaning cleared.
        runner->cancel("P");
        QCOMPARE(notes.field("P", "processing"), QVariant(false));
        QCOMPARE(notes.field("P", "processingStage").toString(), QStringLiteral("Cancelled"));
        QCOMPARE(notes.field("P", "processingCancelled"), QVariant(true));
        QVERIFY(notes.notes["P"].contains("processingProgress") && !notes.field("P", "processingProgress").isValid());
    }

    // Two jobs of one note: a cancel reaches both, also after the second started and after one ended.
    void cancelReachesEveryJobOfTheNote_data()
    {
        QTest::addColumn<bool>("afterSiblingEnded");
        QTest::newRow("both running") << false;
        QTest::newRow("after one ended") << true;
    }
    // A's translation shares A's note and starts at once, so both jobs run before any cancel.
    void cancelReachesEveryJobOfTheNote()
    {
        QFETCH(bool, afterSiblingEnded);
        enqueue("A", JobType::recording);
        enqueue("A", JobType::translate);
        // Here the translation ends first, leaving only the recording active for A.
        if (afterSiblingEnded) {
            Q_EMIT script("A", JobType::translate)->release.released();
            QTRY_VERIFY(script("A", JobType::translate)->finished);
            QTRY_COMPARE(runner->state(), QStringList({"A"}));
        }
        runner->cancel("A");
        QTRY_COMPARE(runner->state(), QStringList());
        // The recording's stage work is cut and its body never finishes.
        QVERIFY(script("A", JobType::recording)->workCancelled);
        QVERIFY(!script("A", JobType::recording)->finished);
        QCOMPARE(notes.field("A", "processingStage").toString(), QStringLiteral("Cancelled"));
        QCOMPARE(notes.field("A", "processing"), QVariant(false));
    }

    void noteStaysInProgressUntilItsLastJobEnds()
    {
        enqueue("A", JobType::recording);
        enqueue("A", JobType::translate);
        // The translation writes processing false itself, but the runner keeps the note in
        // progress while its recording still runs.
        Q_EMIT script("A", JobType::translate)->release.released();
        QTRY_VERIFY(script("A", JobType::translate)->finished);
        QTRY_COMPARE(runner->state(), QStringList({"A"}));
        // The translation's own "processing false" does not end the note while the recording runs.
        QCOMPARE(notes.field("A", "processing"), QVariant(true));
        QVERIFY(runner->isNoteActive("A"));
        Q_EMIT script("A", JobType::recording)->release.released();
        QTRY_COMPARE(runner->state(), QStringList());
        QCOMPARE(notes.field("A", "processing"), QVariant(false));
        QVERIFY(notes.field("A", "processingStage").isNull());
    }

    void successPathSurvivesFailingCompletionAndTelemetry()
    {
        BackgroundProcessingNotifier::Environment env;
        env.updateNote = [this](QString id, MeetingNote::Changes changes) { return notes.update(id, changes); };
        // Both callbacks throw; the runner must still end A's job, clear its note and go on.
        env.event = [](QString, QVariantMap) { throw std::runtime_error("telemetry down"); };
        env.onRecordingComplete = [](QString) { throw std::runtime_error("no notification server"); };
        // Replaces the runner built in init with one using these throwing callbacks.
        runner = std::make_unique<BackgroundProcessingNotifier>(
            env, [this](std::shared_ptr<const BackgroundJob> job, std::shared_ptr<JobRun> run) {
                return fakeBody(run, script(job->noteId, job->type()));
            });
        enqueue("A", JobType::recording);
        enqueue("B", JobType::recording);
        Q_EMIT script("A", JobType::recording)->release.released();
        QTRY_COMPARE(runner->state(), QStringList({"B"}));
        QCOMPARE(notes.field("A", "processing"), QVariant(false));
        QVERIFY(notes.field("A", "processingStage").isNull());
    }

    void cancelAllForgetsEveryJob()
    {
        enqueue("A", JobType::recording);
        enqueue("B", JobType::recording);
        enqueue("C", JobType::recording);
        // State empties at once: A and B are cut and the queued C is dropped.
        runner->cancelAll();
        QCOMPARE(runner->state(), QStringList());
        // Snapshot taken after cancelAll, so any later write from the cut bodies shows as a
        // difference.
        const auto writes = notes.writes.size();
        QTRY_VERIFY(script("A", JobType::recording)->workCancelled);
        QTRY_VERIFY(script("B", JobType::recording)->workCancelled);
        // Gives a late write time to arrive before the count is compared.
        QTest::qWait(10);
        // Nothing reaches the (wiped) notes afterwards, and C never starts.
        QCOMPARE(notes.writes.size(), writes);
        QVERIFY(!script("C", JobType::recording)->started);
        // The runner stays usable.
        enqueue("D", JobType::recording);
        // D starts at once, so the slots were freed by cancelAll.
        QVERIFY(script("D", JobType::recording)->started);
    }
};

QTEST_GUILESS_MAIN(BackgroundProcessingNotifierTest)
#include "background_processing_notifier_test.moc"
