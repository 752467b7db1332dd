#include "config/feedback_cadence_notifier.h"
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
    std::deque<Answer> answers;
    int reads = 0;

    FeedbackCadenceNotifier::Fetch fetch()
    {
        return [this]() -> QCoro::Task<std::optional<QVariantMap>> { return answer(this); };
    }
    static QCoro::Task<std::optional<QVariantMap>> answer(Script *s)
    {
        ++s->reads;
        Answer a = s->answers.empty() ? Answer(std::optional<QVariantMap>()) : s->answers.front();
        if (!s->answers.empty())
            s->answers.pop_front();
        if (auto *e = std::get_if<DocumentStoreException>(&a))
            throw *e;
        co_return std::get<std::optional<QVariantMap>>(a);
    }
};

} // namespace

class FeedbackCadenceNotifierTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { FeedbackService::setCadence(FeedbackCadence::production()); }

    void publishesOnlyWhenTheCadenceChanges()
    {
        Script script;
        script.answers = {QVariantMap{{"mode", "test"}}, QVariantMap{{"mode", "test"}},
                          QVariantMap{{"mode", "test"}, {"custom", QVariantMap{}}}, QVariantMap{{"mode", "dev"}}};
        FeedbackCadenceNotifier n(script.fetch());
        QTRY_VERIFY(n.state().hasValue());
        QSignalSpy changed(&n, &NotifierBase::changed);
        QCOMPARE(script.reads, 1);
        QCOMPARE(n.state().value(), FeedbackCadence::test());
        QCOMPARE(FeedbackService::cadence(), FeedbackCadence::test());
        n.poll();
        QTRY_COMPARE(script.reads, 2);
        n.poll();
        QTRY_COMPARE(script.reads, 3);
        QTest::qWait(20);
        QCOMPARE(changed.count(), 0);
        n.poll();
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(FeedbackService::cadence(), FeedbackCadence::dev());
        QVERIFY(n.isPolling());
    }

    void transportFailureOnlySkipsAReading()
    {
        Script script;
        script.answers = {DocumentStoreException("unavailable", "connection refused"), QVariantMap{{"mode", "dev"}}};
        LogCapture log;
        FeedbackCadenceNotifier n(script.fetch());
        QTRY_COMPARE(script.reads, 1);
        QTRY_VERIFY(log.contains("[Feedback] cadence read failed, will retry: "));
        QVERIFY(log.contains("connection refused"));
        QVERIFY(n.state().isLoading());
        QCOMPARE(FeedbackService::cadence(), FeedbackCadence::production());
        n.poll();
        QTRY_VERIFY(n.state().hasValue());
        QCOMPARE(n.state().value(), FeedbackCadence::dev());
    }

    void malformedDocumentEndsTheStreamAndKeepsTheLastCadence_data()
    {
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
        script.answers.push_back(QVariantMap{{"mode", "test"}});
        LogCapture log;
        FeedbackCadenceNotifier n(script.fetch());
        QTRY_VERIFY(n.state().hasValue());
        n.poll();
        QTRY_VERIFY(n.state().hasError());
        QVERIFY(log.contains("[Feedback] cadence stream failed: "));
        QVERIFY(!n.isPolling());
        n.poll(); // ended: no further reading
        QTest::qWait(20);
        QCOMPARE(script.reads, 2);
        QCOMPARE(FeedbackService::cadence(), FeedbackCadence::dev());
    }
};

QTEST_GUILESS_MAIN(FeedbackCadenceNotifierTest)
#include "feedback_cadence_notifier_test.moc"
