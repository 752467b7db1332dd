/*
 * Runs TranslateJob through a ProcessingHarness that stores notes and records stage texts, and
 * whose services object lets a test replace the translation call and read the usage counters. A
 * note is created through the meeting notes provider, a job is enqueued with a copy of the note as
 * it is stored, and the test waits until the harness is idle. The checks cover the language
 * versions in variantsByLang and transcriptsByLang, the stage texts shown during the run, the
 * cloud log line and the token and summary counters.
 */
#include "config/note_providers.h"
#include "coro_test.h"
#include "log_capture.h"
#include "processing_harness.h"
#include "services/translate_job.h"

#include <QCoro/QCoroTimer>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class TranslateJobTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProcessingHarness> h;

    // A 4000-character transcript, a 400-character summary and an existing "ja" version let the
    // tests see which fields a translation rewrites and whether other languages survive.
    MeetingNote sourceNote()
    {
        return MeetingNote({.transcript = QString(4000, 't'),
                            .title = "Budget",
                            .summary = QString(400, 's'),
                            .points = {{"decision", "Ship it"}},
                            .participants = {"Ana"},
                            .tags = {"finance"},
                            .category = "client-call",
                            .transcriptsByLang = {{"ja", "こんにちは"}},
                            .variantsByLang = {{"ja", NoteVariant{.transcript = "こんにちは"}}}});
    }

    QString stored()
    {
        // Saves the note through the provider and returns the id it was given.
        auto created = runTask(h->container.read(meetingNotesProvider).createNote(sourceNote()));
        return *created->id();
    }

    void translate(const QString &id, bool fullScope, const QString &code = "de", const QString &name = "German")
    {
        // The job gets a snapshot of the note as it is stored now; the test then waits up to 10 s
        // for the harness to go idle.
        h->runner().enqueue(TranslateJob(id, *h->note(id), name, code, fullScope));
        QTRY_VERIFY_WITH_TIMEOUT(h->idle(), 10000);
    }

private Q_SLOTS:
    // Each test gets a fresh harness, so notes, counters and hooks never carry over between tests.
    void init() { h = std::make_unique<ProcessingHarness>(); }
    void cleanup() { h.reset(); }

    void fullTranslationStoresATranslatedVersion()
    {
        const QString id = stored();
        LogCapture log;
        // The counters come after the save: a slow usage write never holds the version back.
        QStringList versionWhenCounted;
        // On each count the hook records the German title already stored; two entries that both
        // hold the title show that both counts come after the version was saved.
        h->services->onCount
            = [&] { versionWhenCounted << h->note(id)->variantsByLang().valueOr("de").title.value_or(QString()); };
        translate(id, true);
        QCOMPARE(versionWhenCounted, QStringList({"German: Budget", "German: Budget"}));
        const auto note = h->note(id);
        const NoteVariant de = note->variantsByLang().valueOr("de");
        QCOMPARE(de.transcript, "[German] " + QString(4000, 't'));
        QCOMPARE(de.title, QString("German: Budget"));
        QCOMPARE(de.points, QList<MeetingPoint>({{"decision", "Ship it"}}));
        QVERIFY(de.structuredTranslated);
        QCOMPARE(note->transcriptsByLang().valueOr("de"), de.transcript);
        // The other language and the note's own fields stay.
        QCOMPARE(note->variantsByLang().valueOr("ja").transcript, QString("こんにちは"));
        QCOMPARE(note->title(), QString("Budget"));
        QVERIFY(!note->processing());
        QVERIFY(!note->processingStage());
        // The stages run queued, translating, saving; afterwards the job clears both the
        // processing flag and the stage.
        QCOMPARE(h->stageTextsOf(id),
                 QStringList({"Queued — Translating → German", "Translating → German (cloud)", "Saving result…"}));
        QVERIFY(log.contains("[Translate] routing to cloud (fullScope=true)"));
        // A full-scope run counts 1300 output tokens and one summary, against 1100 and none for
        // the transcript-only run below.
        QCOMPARE(h->services->outputTokens, 1300);
        QCOMPARE(h->services->summaries, 1);
    }

    void transcriptOnlyKeepsTheSourceFields()
    {
        const QString id = stored();
        // With proxy off, the single token report carries false, as tokenProxyFlags shows.
        h->services->proxy = false;
        translate(id, false, "ja", "Japanese");
        const auto note = h->note(id);
        const NoteVariant ja = note->variantsByLang().valueOr("ja");
        QCOMPARE(ja.transcript, "[Japanese] " + QString(4000, 't'));
        // Transcript-only copies title, summary and category from the source unchanged and marks
        // the version as not structurally translated.
        QCOMPARE(ja.title, QString("Budget"));
        QCOMPARE(ja.summary, QString(400, 's'));
        QCOMPARE(ja.category, QString("client-call"));
        QVERIFY(!ja.structuredTranslated);
        // An existing version in that language is replaced, in both maps.
        QCOMPARE(note->transcriptsByLang().valueOr("ja"), ja.transcript);
        // The size stays 1 because the new "ja" entry replaced the only existing version.
        QCOMPARE(note->variantsByLang().size(), 1);
        QCOMPARE(h->services->outputTokens, 1100);
        QCOMPARE(h->services->tokenProxyFlags, QList<bool>({false}));
        QCOMPARE(h->services->summaries, 0);
    }

    void failureLeavesTheVersionsAsTheyWere_data()
    {
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QString>("stage");
        QTest::newRow("service error") << false << "Failed — tap to retry";
        QTest::newRow("over 180 s") << true << "Timed out — tap to retry";
    }
    void failureLeavesTheVersionsAsTheyWere()
    {
        QFETCH(bool, hang);
        QFETCH(QString, stage);
        const QString id = stored();
        const auto before = h->note(id);
        // Both rows throw from the translation call; the hanging row first waits until the job
        // cancels it, and it must end as timed out instead of failed.
        h->services->onTranslateTranscript = [hang](QString, QString, CancelToken cancel) -> QCoro::Task<QString> {
            if (hang) {
                auto wait = hangUntilCancelled(cancel);
                co_await std::move(wait);
            }
            throw std::runtime_error("Empty translation from proxy");
        };
        translate(id, true);
        const auto note = h->note(id);
        QCOMPARE(note->processingStage(), stage);
        QVERIFY(!note->processing());
        // On either failure both language maps equal those from before and no tokens are counted.
        QCOMPARE(note->variantsByLang(), before->variantsByLang());
        QCOMPARE(note->transcriptsByLang(), before->transcriptsByLang());
        QCOMPARE(h->services->outputTokens, 0);
    }

    void trashedNoteStillGetsItsVersion()
    {
        const QString id = stored();
        bool release = false;
        // The translation blocks, polling every 2 ms, until the test releases it, then returns "x"
        // plus the first character of the source transcript, giving "xt".
        h->services->onTranslateTranscript = [&release](QString t, QString, CancelToken) -> QCoro::Task<QString> {
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            co_return "x" + t.left(1);
        };
        h->runner().enqueue(TranslateJob(id, *h->note(id), "German", "de", false));
        QTRY_VERIFY(h->note(id)->processingStage() == QString("Translating → German (cloud)"));
        // The note is moved to trash while its translation is still in progress.
        runTask(h->container.read(meetingNotesProvider).deleteNote(id, false));
        release = true;
        QTRY_VERIFY(h->idle());
        // The result still lands on the trashed note, and the note stays trashed.
        QCOMPARE(h->note(id)->variantsByLang().valueOr("de").transcript, QString("xt"));
        QVERIFY(h->note(id)->deletedAt());
    }
};

QTEST_GUILESS_MAIN(TranslateJobTest)
#include "translate_job_test.moc"
