/*
 * Tests FeedbackCadenceNotifier, which reads a config document through an injected fetch,
 * publishes the resulting cadence as its state and pushes it into the process-wide
 * FeedbackService. A Script stands in for the store: each reading takes the next queued answer and
 * either returns a map, returns nothing, or throws. The scripted tests check that an unchanged
 * cadence never emits changed, that a transport failure is logged and skipped, and that a
 * malformed document or a refused read ends polling while the last cadence stays in place. The
 * data-driven test runs the real provider against the store emulator to pin how stored documents
 * map to cadences.
 */
#include "cloud_account_fixture.h"
#include "cloud_emulators.h"
#include "config/feedback_cadence_notifier.h"
#include "config/feedback_providers.h"
#include "coro_test.h"
#include "log_capture.h"
#include "services/document_store.h"
#include "services/feedback_service.h"

#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <variant>

using namespace norvel;
using namespace norvel::test;

namespace {

// What each reading answers, in order: the document's data, its absence, or a failure.
struct Script
{
    using Answer = std::variant<std::optional<QVariantMap>, DocumentStoreException>;
    // Consumed front to back; once the queue is empty, every further reading answers with no
    // document.
    std::deque<Answer> answers;
    // Counts every reading, including those that throw, so tests can wait for a reading to have
    // happened and prove later that none followed.
    int reads = 0;

    // The lambda captures this, so the Script must outlive the notifier holding the fetch; each
    // test declares the script before the notifier, so it is destroyed after it.
    FeedbackCadenceNotifier::DocumentFetch fetch()
    {
        return [this]() -> QCoro::Task<std::optional<QVariantMap>> { return answer(this); };
    }
    // Taking the Script as a parameter puts the pointer in the coroutine frame, so it does not
    // depend on the lambda object that started the call still being alive.
    static QCoro::Task<std::optional<QVariantMap>> answer(Script *s)
    {
        ++s->reads;
        // The front is copied before it is popped, so even a throwing answer advances the queue
        // and the next reading gets the following entry.
        Answer a = s->answers.empty() ? Answer(std::optional<QVariantMap>()) : s->answers.front();
        if (!s->answers.empty())
            s->answers.pop_front();
        // Thrown inside the coroutine, the exception reaches whoever awaits the task, as a failing
        // store read would.
        if (auto *e = std::get_if<DocumentStoreException>(&a))
            throw *e;
        co_return std::get<std::optional<QVariantMap>>(a);
    }
};

// Builds an expected cadence from a preset with three fields replaced; the emulator row passes 2
// and 7.9 minutes and expects 120 and 420, so delays are compared in seconds.
FeedbackCadence withCustom(FeedbackCadence c, int minNotes, qint64 initialDelay, qint64 normalCooldown)
{
    c.minNotesToAsk = minNotes;
    c.initialDelay = initialDelay;
    c.normalCooldown = normalCooldown;
    return c;
}

} // namespace

// Lets FeedbackCadence travel inside QVariant, which the data-driven columns and QFETCH need.
Q_DECLARE_METATYPE(FeedbackCadence)

class FeedbackCadenceNotifierTest : public QObject
{
    Q_OBJECT

private slots:
    // FeedbackService's cadence outlives each test; resetting it to production keeps one test's
    // result out of the next, e.g. the transport-failure test expects production after its failed
    // reading.
    void cleanup() { FeedbackService::setCadence(FeedbackCadence::production()); }

    void publishesOnlyWhenTheCadenceChanges()
    {
        Script script;
        // Readings one and two are both plain test mode; the third adds an empty custom map, which
        // must still equal the test preset; only the fourth, dev, is a different cadence.
        script.answers = {QVariantMap{{"mode", "test"}}, QVariantMap{{"mode", "test"}},
                          QVariantMap{{"mode", "test"}, {"custom", QVariantMap{}}}, QVariantMap{{"mode", "dev"}}};
        // The constructor starts the first reading itself, which is why reads is 1 before any
        // poll.
        FeedbackCadenceNotifier n(script.fetch());
        QTRY_VERIFY(n.state().hasValue());
        // The spy is attached after the first value arrives, so the initial publish is not
        // counted.
        QSignalSpy changed(&n, &NotifierBase::changed);
        QCOMPARE(script.reads, 1);
        QCOMPARE(n.state().value(), FeedbackCadence::test());
        QCOMPARE(FeedbackService::cadence(), FeedbackCadence::test());
        n.poll();
        QTRY_COMPARE(script.reads, 2);
        n.poll();
        QTRY_COMPARE(script.reads, 3);
        // Gives a late signal from the third reading time to arrive before asserting that none
        // came.
        QTest::qWait(20);
        QCOMPARE(changed.count(), 0);
        n.poll();
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(FeedbackService::cadence(), FeedbackCadence::dev());
        // A change does not stop polling.
        QVERIFY(n.isPolling());
    }

    void transportFailureOnlySkipsAReading()
    {
        Script script;
        // An "unavailable" failure is treated as transient; the dev answer is read on the next
        // poll.
        script.answers = {DocumentStoreException("unavailable", "connection refused"), QVariantMap{{"mode", "dev"}}};
        LogCapture log;
        FeedbackCadenceNotifier n(script.fetch());
        QTRY_COMPARE(script.reads, 1);
        QTRY_VERIFY(log.contains("[Feedback] cadence query failed, will retry: "));
        QVERIFY(log.contains("connection refused"));
        // The failed reading leaves the state loading rather than in error, and the global cadence
        // untouched.
        QVERIFY(n.state().isLoading());
        QCOMPARE(FeedbackService::cadence(), FeedbackCadence::production());
        n.poll();
        QTRY_VERIFY(n.state().hasValue());
        QCOMPARE(n.state().value(), FeedbackCadence::dev());
    }

    void malformedDocumentEndsTheStreamAndKeepsTheLastCadence_data()
    {
        // Two ways the second reading can end the stream: a custom field that is not a map, or a
        // permission-denied store error.
        QTest::addColumn<bool>("storeError");
        QTest::newRow("custom not a map") << false;
        QTest::newRow("permission denied") << true;
    }

    void malformedDocumentEndsTheStreamAndKeepsTheLastCadence()
    {
        QFETCH(bool, storeError);
        Script script;
        script.answers = {QVariantMap{{"mode", "dev"}}};
        if (storeError)
            script.answers.push_back(DocumentStoreException("permission-denied", "denied"));
        else
            script.answers.push_back(QVariantMap{{"mode", "test"}, {"custom", "often"}});
        // A third, valid answer is queued only to show it is never read once the stream has ended.
        script.answers.push_back(QVariantMap{{"mode", "test"}});
        LogCapture log;
        FeedbackCadenceNotifier n(script.fetch());
        QTRY_VERIFY(n.state().hasValue());
        n.poll();
        QTRY_VERIFY(n.state().hasError());
        // This prefix lacks "will retry", which is what separates a terminal failure from the
        // transient one.
        QVERIFY(log.contains("[Feedback] cadence query failed: "));
        QVERIFY(!n.isPolling());
        n.poll(); // ended: no further reading
        QTest::qWait(20);
        // Two readings: the constructor's and the failing poll; the queued test-mode answer is
        // left unread.
        QCOMPARE(script.reads, 2);
        // The error does not overwrite the dev cadence published by the first reading.
        QCOMPARE(FeedbackService::cadence(), FeedbackCadence::dev());
    }

    // The document as the real store emulator keeps and returns it, read signed out (the rules let anyone
    // read config/**) and signed in. Whole and fractional minutes come back as different value types.
    void readsTheCadenceDocumentFromTheStore_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QVariant>("document"); // invalid: no document
        QTest::addColumn<QVariant>("cadence"); // invalid: the reading ends with an error
        const auto cadence = [](const FeedbackCadence &c) { return QVariant::fromValue(c); };
        // A missing document yields the production preset whether or not someone is signed in.
        QTest::newRow("missing") << false << QVariant() << cadence(FeedbackCadence::production());
        QTest::newRow("missing, signed in") << true << QVariant() << cadence(FeedbackCadence::production());
        QTest::newRow("test") << false << QVariant(QVariantMap{{"mode", "test"}}) << cadence(FeedbackCadence::test());
        // An unknown mode string falls back to production instead of failing.
        QTest::newRow("unknown mode") << false << QVariant(QVariantMap{{"mode", "often"}})
                                      << cadence(FeedbackCadence::production());
        // Whole minutes come back as integers and 7.9 as a double; 2 minutes gives 120, 7.9 gives
        // 420 (7 whole minutes times 60), and the textual post-submit value is ignored, keeping
        // the dev preset's own.
        QTest::newRow("custom, signed in")
            << true
            << QVariant(QVariantMap{{"mode", "dev"},
                                    {"custom",
                                     QVariantMap{{"min_notes_to_ask", qint64(3)},
                                                 {"initial_delay_minutes", qint64(2)},
                                                 {"normal_cooldown_minutes", 7.9},
                                                 {"post_submit_cooldown_minutes", "soon"}}}})
            << cadence(withCustom(FeedbackCadence::dev(), 3, 120, 420));
        // A mode that is not text ends the reading with an error, so the expected cadence column
        // is left invalid.
        QTest::newRow("mode not text") << false << QVariant(QVariantMap{{"mode", qint64(1)}}) << QVariant();
    }
    void readsTheCadenceDocumentFromTheStore()
    {
        QFETCH(bool, signedIn);
        QFETCH(QVariant, document);
        QFETCH(QVariant, cadence);
        REQUIRE_CLOUD_EMULATORS(emu);
        CloudAccountFixture account;
        ProviderContainer clients;
        // A fresh project per row keeps documents written by earlier rows out of this one.
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        if (signedIn)
            CloudEmulators::signInAs(clients.read(cloudAuthProvider), QStringLiteral("u1"));
        if (document.isValid())
            emu->putPlain(project, QStringLiteral("config/feedback_cadence"), document.toMap());
        // Starting from dev lets the error row show the notifier left it alone, and the production
        // rows show the notifier replaced it.
        FeedbackService::setCadence(FeedbackCadence::dev());
        LogCapture log;

        // Taken from the provider, so the notifier reads through the real store client, not a
        // Script.
        FeedbackCadenceNotifier &n = clients.read(feedbackCadenceProvider);
        // Waits until loading ends or a retry is logged; the next check turns the latter into a
        // clear message instead of a timeout.
        QTRY_VERIFY(!n.state().isLoading() || log.contains("cadence query failed, will retry"));
        QVERIFY2(!log.contains("cadence query failed, will retry"), "the store refused or could not be reached");
        if (!cadence.isValid()) {
            QVERIFY(n.state().hasError());
            QCOMPARE(FeedbackService::cadence(), FeedbackCadence::dev());
            return;
        }
        QVERIFY(n.state().hasValue());
        QCOMPARE(n.state().value(), cadence.value<FeedbackCadence>());
        QCOMPARE(FeedbackService::cadence(), cadence.value<FeedbackCadence>());
    }
};

QTEST_GUILESS_MAIN(FeedbackCadenceNotifierTest)
#include "feedback_cadence_notifier_test.moc"
