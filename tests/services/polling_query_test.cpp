#include "services/polling_query.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace norvel;

namespace {

// A store whose answers the test sets; each fetch takes a little while, like a request.
struct Source
{
    QList<int> answer;
    QString failure;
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
    QList<int> answer = s->answer; // a copy: GCC 12 moves from a member named in co_return
    co_return answer;
}

} // namespace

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

        src->failure = QStringLiteral("unavailable: down");
        q.refresh();
        QTRY_COMPARE(polled.count(), 3);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(q.state().errorText(), QStringLiteral("unavailable: down"));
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
