/*
 * Checks the notifier that probes a host and reports online, offline or not yet known. Two cases
 * use the deployment's configured host and real name lookups. The rest inject a lookup with a
 * limit and an interval, which lets the test hang a probe, time when probes start, and see whether
 * any probe runs after the notifier is gone.
 */
#include "config/connectivity_notifier.h"
#include "core/utils/deployment.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace norvel;

class ConnectivityNotifierTest : public QObject
{
    Q_OBJECT
private slots:
    void unresolvableHostIsOfflineWithinTheLimit()
    {
        // A name under .invalid never resolves, so the probe must come out offline.
        qputenv("NORVEL_CONNECTIVITY_HOST", "norvel-probe.invalid");
        Deployment::reload();
        QElapsedTimer t;
        t.start();
        ConnectivityNotifier n;
        QSignalSpy probed(&n, &ConnectivityNotifier::probed);
        // The first probe may already have answered during construction; otherwise the test waits
        // for it.
        QVERIFY(probed.count() > 0 || probed.wait(4000));
        // The answer must come in under 3.6 s, however long the lookup itself would take.
        QVERIFY2(t.elapsed() < 3600, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(n.state(), std::optional<bool>(false));
        qunsetenv("NORVEL_CONNECTIVITY_HOST");
        Deployment::reload();
    }

    void resolvableHostIsOnline()
    {
        qputenv("NORVEL_CONNECTIVITY_HOST", "localhost");
        Deployment::reload();
        ConnectivityNotifier n;
        QTRY_COMPARE(n.state(), std::optional<bool>(true));
        qunsetenv("NORVEL_CONNECTIVITY_HOST");
        Deployment::reload();
    }

    void hangingLookupCountsAsOffline()
    {
        // A lookup that never calls done; with the 100 ms limit, the notifier must give up and
        // report offline.
        ConnectivityNotifier n([](QObject *, std::function<void(bool)>) {}, 100, 60000);
        // Unknown until the first probe answers or runs out of time.
        QCOMPARE(n.state(), std::optional<bool>());
        QTRY_COMPARE_WITH_TIMEOUT(n.state(), std::optional<bool>(false), 1000);
    }

    // The next probe starts the interval after the previous one ended; answers replace each other.
    void probesAgainAfterTheInterval()
    {
        QList<qint64> starts;
        QElapsedTimer clock;
        clock.start();
        int calls = 0;
        auto lookup = [&](QObject *ctx, std::function<void(bool)> done) {
            starts << clock.elapsed();
            // Answers alternate offline, online, offline and so on, each 80 ms after its probe
            // starts.
            const bool online = (calls++ % 2) == 1;
            QTimer::singleShot(80, ctx, [done, online] { done(online); });
        };
        ConnectivityNotifier n(lookup, 3000, 150);
        // The first probe starts inside the constructor.
        QCOMPARE(starts.size(), 1);
        QVERIFY(starts.first() < 20);
        QTRY_COMPARE(n.state(), std::optional<bool>(false));
        QTRY_COMPARE(n.state(), std::optional<bool>(true));
        QTRY_VERIFY(starts.size() >= 3);
        // Counted from the end of the previous probe (80 + 150), not its start (150); coarse timers may
        // fire a few percent early.
        for (int i = 1; i < starts.size(); ++i)
            QVERIFY2(starts[i] - starts[i - 1] >= 80 + 150 - 25,
                     qPrintable(QString::number(starts[i] - starts[i - 1])));
    }

    // The lookup answers at once, so one probe runs in the constructor; destroying the notifier
    // must stop the next one, which was due after 50 ms.
    void noProbeAfterDisposal()
    {
        int calls = 0;
        {
            ConnectivityNotifier n(
                [&](QObject *, std::function<void(bool)> done) {
                    ++calls;
                    done(true);
                },
                3000, 50);
        }
        QTest::qWait(150);
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(ConnectivityNotifierTest)
#include "connectivity_notifier_test.moc"
