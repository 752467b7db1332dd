#include "core/utils/clock.h"
#include "core/utils/scope_guard.h"
#include "log_capture.h"
#include "services/auth_exception.h"
#include "services/document_store.h"
#include "services/polling_query.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace norvel;
using namespace norvel::test;

namespace {

// Throws the failure of a table row.
using Failure = std::function<void()>;

// A store whose answers the test sets; each fetch takes a little while, like a request.
struct Source
{
    QList<int> answer;
    QString failure;
    Failure thrower;
    int fetches = 0;
    int running = 0;
    int maxRunning = 0;
};

QCoro::Task<QList<int>> fetchFrom(std::shared_ptr<Source> s)
{
    ++s->fetches;
    s->maxRunning = std::max(s->maxRunning, ++s->running);
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
    co_await std::move(pause);
    --s->running;
    if (!s->failure.isEmpty())
        throw std::runtime_error(s->failure.toStdString());
    if (s->thrower)
        s->thrower();
    QList<int> answer = s->answer; // a copy: GCC 12 moves from a member named in co_return
    co_return answer;
}

} // namespace

Q_DECLARE_METATYPE(Failure)

class PollingQueryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Loading until the first answer; later polls publish only what changed, errors included.
    void publishesOnlyChanges()
    {
        auto src = std::make_shared<Source>();
        src->answer = {1, 2};
        PollingQuery<QList<int>> q([src] { return fetchFrom(src); }, QStringLiteral("[Test] "), 60000);
        QVERIFY(q.state().isLoading());
        QSignalSpy changed(&q, &NotifierBase::changed);
        QSignalSpy polled(&q, &NotifierBase::loaded);
        QTRY_COMPARE(polled.count(), 1);
        QCOMPARE(q.state().value(), QList<int>({1, 2}));
        QCOMPARE(changed.count(), 1);

        q.refresh();
        QTRY_COMPARE(polled.count(), 2);
        QCOMPARE(changed.count(), 1); // the same answer again is no change

        src->failure = QStringLiteral("refused");
        q.refresh();
        QTRY_COMPARE(polled.count(), 3);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(q.state().errorText(), QStringLiteral("refused"));
        q.refresh();
        QTRY_COMPARE(polled.count(), 4);
        QCOMPARE(changed.count(), 2);

        src->failure.clear();
        src->answer = {3};
        q.refresh();
        QTRY_COMPARE(polled.count(), 5);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(q.state().value(), QList<int>({3}));
    }

    // A failure that only says the store is out of reach keeps the last answer and is retried; any other
    // failure is published, and the next good answer replaces it. With endsOnError it ends the polling.
    void failurePolicy_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("published");
        const auto store = [](const char *code, const char *message) {
            return Failure([=] { throw DocumentStoreException(QLatin1String(code), QLatin1String(message)); });
        };
        QTest::newRow("unavailable") << store("unavailable", "connection refused") << false;
        QTest::newRow("server unavailable (503)") << store("unavailable", "HTTP 503") << false;
        QTest::newRow("time-out") << store("deadline-exceeded", "deadline exceeded") << false;
        QTest::newRow("token refresh offline")
            << Failure([] { throw AuthException(QStringLiteral("network-request-failed"), QStringLiteral("offline")); })
            << false;
        QTest::newRow("permission denied") << store("permission-denied", "missing permissions") << true;
        QTest::newRow("unauthenticated") << store("unauthenticated", "no signed-in user") << true;
        QTest::newRow("malformed reply") << store("internal", "malformed reply from the document store: not JSON")
                                         << true;
        QTest::newRow("malformed record")
            << Failure([] { throw std::runtime_error("severity is not a text"); }) << true;
    }
    void failurePolicy()
    {
        QFETCH(Failure, failure);
        QFETCH(bool, published);
        for (const bool endsOnError : {false, true}) {
            auto src = std::make_shared<Source>();
            src->answer = {1};
            PollingQuery<QList<int>> q([src] { return fetchFrom(src); }, QStringLiteral("[Test] "), 60000,
                                       PollingPolicy{.endsOnError = endsOnError});
            QSignalSpy polled(&q, &NotifierBase::loaded);
            QTRY_COMPARE(polled.count(), 1);
            QSignalSpy changed(&q, &NotifierBase::changed);
            LogCapture log;

            src->thrower = failure;
            q.refresh();
            QTRY_COMPARE(polled.count(), 2);
            if (published) {
                QCOMPARE(changed.count(), 1);
                QVERIFY(q.state().hasError());
                QVERIFY(log.contains("[Test] query failed: "));
            } else {
                QCOMPARE(changed.count(), 0);
                QCOMPARE(q.state().value(), QList<int>({1}));
                QVERIFY(log.contains("[Test] query failed, will retry: "));
            }
            QCOMPARE(q.hasEnded(), published && endsOnError);
            QCOMPARE(q.timer().isActive(), !q.hasEnded());

            src->thrower = {};
            src->answer = {2};
            q.refresh();
            if (q.hasEnded()) {
                QTest::qWait(60);
                QCOMPARE(src->fetches, 2);
                QVERIFY(q.state().hasError());
            } else {
                QTRY_COMPARE(polled.count(), 3);
                QCOMPARE(q.state().value(), QList<int>({2}));
            }
        }
    }

    // Before the first answer a transient failure leaves the query loading.
    void transientFailureBeforeTheFirstAnswer()
    {
        auto src = std::make_shared<Source>();
        src->thrower = [] { throw DocumentStoreException(QStringLiteral("unavailable"), QStringLiteral("offline")); };
        PollingQuery<QList<int>> q([src] { return fetchFrom(src); }, QStringLiteral("[Test] "), 60000);
        QTRY_COMPARE(q.pollCount(), 1);
        QVERIFY(q.state().isLoading());
    }

    // With reportsUnreachableAtFirst, failures that only say the store is out of reach are published before
    // the first answer once they have gone on for the policy's time, not at the first one: one refused
    // request leaves the query loading, is tried again early, and its answer shows without an error ever.
    void unreachableAtFirstIsReportedOnlyAfterAWhile()
    {
        qint64 nowMs = 1000000;
        Clock::setOverride([&nowMs] { return nowMs * 1000; });
        auto restoreClock = onScopeExit([] { Clock::reset(); });
        const PollingPolicy policy{
            .reportsUnreachableAtFirst = true, .unreachableAfterMs = 10000, .retryWhileLoadingMs = 20};
        const Failure unavailable
            = [] { throw DocumentStoreException(QStringLiteral("unavailable"), QStringLiteral("HTTP 503")); };

        auto src = std::make_shared<Source>();
        src->answer = {1};
        src->thrower = unavailable;
        PollingPolicy slowRetry = policy;
        slowRetry.retryWhileLoadingMs = 300; // time to see the first failure before the early try
        PollingQuery<QList<int>> once([src] { return fetchFrom(src); }, QStringLiteral("[Test] "), 60000, slowRetry);
        bool errorShown = false;
        connect(&once, &NotifierBase::changed, this, [&] { errorShown |= once.state().hasError(); });
        QTRY_COMPARE(once.pollCount(), 1);
        QVERIFY(once.state().isLoading());
        src->thrower = {};
        QTRY_VERIFY(once.state().hasValue()); // by the early try, not a minute later
        QCOMPARE(once.pollCount(), 2);
        QVERIFY(!errorShown);

        // Out of reach from the start: loading while the failures are younger than the policy's time (the
        // early tries go on), the error once they are that old, and the list once the store answers.
        auto off = std::make_shared<Source>();
        off->answer = {2};
        off->thrower = unavailable;
        PollingQuery<QList<int>> q([off] { return fetchFrom(off); }, QStringLiteral("[Test] "), 60000, policy);
        QTRY_VERIFY(q.pollCount() >= 2);
        nowMs += 9999;
        const int polls = q.pollCount();
        QTRY_VERIFY(q.pollCount() >= polls + 2);
        QVERIFY(q.state().isLoading());
        nowMs += 1;
        QTRY_VERIFY(q.state().hasError());
        QVERIFY(q.state().errorText().endsWith(QStringLiteral("HTTP 503")));
        QVERIFY(!q.retryTimer().isActive()); // back to the poll interval
        QVERIFY(q.timer().isActive());
        off->thrower = {};
        q.refresh();
        QTRY_VERIFY(q.state().hasValue());
        QCOMPARE(q.state().value(), QList<int>({2}));
    }

    // Polls never overlap; asks during a poll make one more poll after it.
    void overlappingAsksFollowOnce()
    {
        auto src = std::make_shared<Source>();
        PollingQuery<QList<int>> q([src] { return fetchFrom(src); }, QStringLiteral("[Test] "), 60000);
        q.refresh();
        q.refresh();
        q.refresh();
        QSignalSpy polled(&q, &NotifierBase::loaded);
        QTRY_COMPARE(polled.count(), 2);
        QTest::qWait(60);
        QCOMPARE(src->fetches, 2);
        QCOMPARE(src->maxRunning, 1);
    }

    // The timer and the program becoming active both ask again.
    void timerAndActivationPoll()
    {
        auto src = std::make_shared<Source>();
        PollingQuery<QList<int>> q([src] { return fetchFrom(src); }, QStringLiteral("[Test] "), 60000);
        QCOMPARE(q.timer().interval(), 60000);
        QVERIFY(q.timer().isActive());
        QTRY_COMPARE(q.pollCount(), 1);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(q.pollCount(), 2);
        q.timer().setInterval(30);
        q.timer().start();
        QTRY_VERIFY(q.pollCount() >= 4);
    }

    // A query destroyed while its fetch runs does not touch itself afterwards.
    void destroyedDuringFetch()
    {
        auto src = std::make_shared<Source>();
        auto q
            = std::make_unique<PollingQuery<QList<int>>>([src] { return fetchFrom(src); }, QStringLiteral("[Test] "));
        q.reset();
        QTest::qWait(60);
        QCOMPARE(src->fetches, 1);
    }
};

QTEST_MAIN(PollingQueryTest)
#include "polling_query_test.moc"
