/*
 * Checks onScopeExit. Its action runs once when the guard's scope ends, normally or by exception,
 * and not at all after dismiss. This holds also when the guard lives in a coroutine frame across a
 * suspension.
 */
#include "core/utils/scope_guard.h"
#include "coro_test.h"

#include <QCoro/QCoroTimer>
#include <QtTest>

#include <chrono>
#include <stdexcept>

using namespace norvel;
using namespace norvel::test;

namespace {
// Suspends once, then fails or succeeds; the guard is armed before the suspension and dismissed on success.
QCoro::Task<void> guardedAcrossAwait(int *cleanups, bool fail)
{
    // Captures the pointer, so the count lives outside the coroutine frame and can be read after
    // the frame is gone.
    auto guard = onScopeExit([cleanups] { ++*cleanups; });
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (fail)
        throw std::runtime_error("failed after the wait");
    // Reached only when the wait ended without failing, so success leaves the counter at zero.
    guard.dismiss();
}
} // namespace

class ScopeGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleansUpUnlessDismissed_data()
    {
        QTest::addColumn<bool>("dismiss");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("cleanups");
        QTest::newRow("scope ends") << false << false << 1;
        QTest::newRow("exception leaves") << false << true << 1;
        QTest::newRow("dismissed") << true << false << 0;
    }
    void cleansUpUnlessDismissed()
    {
        QFETCH(bool, dismiss);
        QFETCH(bool, fail);
        int cleanups = 0;
        try {
            auto guard = onScopeExit([&cleanups] { ++cleanups; });
            if (fail)
                throw std::runtime_error("failed");
            if (dismiss)
                guard.dismiss();
        } catch (const std::runtime_error &) { }
        // QTEST compares the count against the row's cleanups column.
        QTEST(cleanups, "cleanups");
    }

    // In a coroutine the guard outlives a suspension and runs when the coroutine ends with an exception.
    void coroutineFailureAfterAwaitCleansUp_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("cleanups");
        QTest::newRow("fails after the wait") << true << 1;
        QTest::newRow("succeeds and dismisses") << false << 0;
    }
    void coroutineFailureAfterAwaitCleansUp()
    {
        QFETCH(bool, fail);
        int cleanups = 0;
        if (fail)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(guardedAcrossAwait(&cleanups, true)));
        else
            runTask(guardedAcrossAwait(&cleanups, false));
        QTEST(cleanups, "cleanups");
    }
};

QTEST_GUILESS_MAIN(ScopeGuardTest)
#include "scope_guard_test.moc"
