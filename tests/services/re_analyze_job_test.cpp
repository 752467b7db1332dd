/*
 * Drives ReAnalyzeJob through a ProcessingHarness whose scripted services stand in for the cloud
 * AI call and the usage counters, then reads the note back. Each test stores a note with stored(),
 * sets hooks on h->services, enqueues the job on the harness runner and waits with QTRY_VERIFY
 * until the harness reports idle. init builds a fresh harness for every test and cleanup drops it,
 * so hooks, counters and notes never carry from one test to the next. The cases cover a successful
 * rewrite, a usage-record read that returns or hangs, and failures that must leave the stored
 * analysis as it was.
 */
#include "config/note_providers.h"
#include "coro_test.h"
#include "log_capture.h"
#include "processing_harness.h"
#include "services/re_analyze_job.h"

#include <QCoro/QCoroTimer>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class ReAnalyzeJobTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProcessingHarness> h;

    // Creates the note through the notes provider with a 4000-character transcript and an old
    // title, summary and tag, waits for it with runTask and returns its id; the tests then compare
    // against these old values.
    QString stored()
    {
        auto created = runTask(
            h->container.read(meetingNotesProvider)
                .createNote(MeetingNote(
                    {.transcript = QString(4000, 't'), .title = "Old", .summary = "Old summary", .tags = {"x"}})));
        return *created->id();
    }

private Q_SLOTS:
    void init() { h = std::make_unique<ProcessingHarness>(); }
    void cleanup() { h.reset(); }

    void writesTheNewAnalysis()
    {
        const QString id = stored();
        QStringList sentTags;
        // The scripted cloud call keeps the tags it was handed and answers with a full result; the
        // point is given an empty type, and the note later reports it as "discussion".
        h->services->onReAnalyze
            = [&sentTags](QString transcript, int, QStringList tags, QString, CancelToken) -> QCoro::Task<AiResult> {
            sentTags = tags;
            AiResult r;
            r.transcript = transcript;
            r.title = "New";
            r.summary = "Fresh";
            r.tags = {"a", "b"};
            r.category = "lecture";
            r.points = {{QString(), "Open question"}};
            r.participants = {"Bo"};
            r.tier = "lite";
            co_return r;
        };
        // The counters come after the save: a slow usage write never holds the result back.
        QStringList titlesWhenCounted;
        // onCount runs once per usage counter written; reading the title at each call shows that
        // both counts happen only after the note already holds "New".
        h->services->onCount = [&] { titlesWhenCounted << h->note(id)->title().value_or(QString()); };
        // Detail level 0 and tags x and y go into the job; the test expects sentTags to equal them
        // and the note's generatedDetailLevel to be 0 afterwards.
        h->runner().enqueue(ReAnalyzeJob(id, QString(4000, 't'), "French", 0, {"x", "y"}));
        QTRY_VERIFY(h->idle());
        QCOMPARE(titlesWhenCounted, QStringList({"New", "New"}));
        const auto note = h->note(id);
        QCOMPARE(note->title(), QString("New"));
        QCOMPARE(note->summary(), QString("Fresh"));
        QCOMPARE(note->tags(), QStringList({"a", "b"}));
        QCOMPARE(note->category(), QString("lecture"));
        QCOMPARE(note->points(), QList<MeetingPoint>({{"discussion", "Open question"}}));
        QCOMPARE(note->participants(), QStringList({"Bo"}));
        QCOMPARE(note->generatedDetailLevel(), 0);
        QCOMPARE(note->aiTier(), QString("lite"));
        QCOMPARE(note->transcript(), QString(4000, 't'));
        QVERIFY(!note->processing());
        QVERIFY(!note->processingStage());
        QCOMPARE(sentTags, QStringList({"x", "y"}));
        QCOMPARE(h->services->reAnalyzeLanguages, QStringList({"French"}));
        // The stages must appear in exactly this order: queued, the cloud call, then the save.
        QCOMPARE(h->stageTextsOf(id),
                 QStringList({"Queued — Re-analyzing", "Re-analyzing with cloud AI", "Saving result…"}));
        // 1500 output tokens matches transcript length / 4 + 500 for the 4000-character
        // transcript: 4000 / 4 = 1000, plus 500.
        QCOMPARE(h->services->outputTokens, 1500);
        QCOMPARE(h->services->summaries, 1);
    }

    // The usage record is read before anything is counted; a read that hangs costs no result.
    void waitsForTheUsageRecord_data()
    {
        QTest::addColumn<bool>("hang");
        QTest::newRow("read") << false;
        QTest::newRow("read hangs") << true;
    }
    void waitsForTheUsageRecord()
    {
        QFETCH(bool, hang);
        const QString id = stored();
        // With usageIsLoaded false the job must load the usage record before counting; in the
        // "read hangs" row the hook sleeps an hour, so only the job's stage limit can end the
        // wait.
        h->services->usageIsLoaded = false;
        h->services->onLoadUsage = [hang]() -> QCoro::Task<void> {
            if (hang)
                co_await QCoro::sleepFor(std::chrono::hours(1));
        };
        LogCapture log;
        h->runner().enqueue(ReAnalyzeJob(id, "t", "English", 1, {}));
        QTRY_VERIFY(h->idle());
        // Exactly one load in both rows, and the re-analysis still lands: the note gets the title
        // the harness's default re-analysis returns, "Weekly sync".
        QCOMPARE(h->services->usageLoads, 1);
        QCOMPARE(h->note(id)->title(), QString("Weekly sync"));
        QVERIFY(!h->note(id)->processingStage());
        // The timeout line is logged only in the hanging row.
        QCOMPARE(log.contains("[BackgroundProcessing] Usage record not loaded: Stage timed out after 30s"), hang);
    }

    void failureLeavesTheNoteAsItWas_data()
    {
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QString>("stage");
        QTest::newRow("not signed in") << false << "Failed — tap to retry";
        QTest::newRow("over 90 s") << true << "Timed out — tap to retry";
    }
    void failureLeavesTheNoteAsItWas()
    {
        QFETCH(bool, hang);
        QFETCH(QString, stage);
        const QString id = stored();
        // In the hanging row the call waits until the job cancels it, so the error only arrives
        // after the job's own time limit and the stage reads "Timed out"; otherwise it throws at
        // once and the stage reads "Failed".
        h->services->onReAnalyze
            = [hang](QString, int, QStringList, QString, CancelToken cancel) -> QCoro::Task<AiResult> {
            if (hang) {
                auto wait = hangUntilCancelled(cancel);
                co_await std::move(wait);
            }
            throw std::runtime_error("Cloud AI requires a signed-in account.");
        };
        h->runner().enqueue(ReAnalyzeJob(id, "t", "English", 1, {}));
        QTRY_VERIFY(h->idle());
        const auto note = h->note(id);
        QCOMPARE(note->processingStage(), stage);
        QVERIFY(!note->processing());
        // Title and summary stay as stored: nothing from the failed run is written.
        QCOMPARE(note->title(), QString("Old"));
        QCOMPARE(note->summary(), QString("Old summary"));
        // The stored level 2 stays, although the job was enqueued with level 1.
        QCOMPARE(note->generatedDetailLevel(), 2);
        // No output tokens are counted when the call fails.
        QCOMPARE(h->services->outputTokens, 0);
    }
};

QTEST_GUILESS_MAIN(ReAnalyzeJobTest)
#include "re_analyze_job_test.moc"
