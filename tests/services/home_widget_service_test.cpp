/*
 * Tests drive HomeWidgetService against a FakeWidgetStore, which records each write as "key=value"
 * and the refresh as "updateWidget", while LogCapture collects log lines. In the first case the
 * store throws MissingPluginException: the exception must come out of runTask, with no call
 * recorded and nothing logged. In the second case only some WidgetData fields are set, and every
 * key must still be written in one fixed order, then the refresh, then a single log line.
 */
#include "core/utils/platform_channels.h"
#include "coro_test.h"
#include "fake_widget_store.h"
#include "log_capture.h"
#include "services/home_widget_service.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class HomeWidgetServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A store that fails stops the push at its first write, with nothing logged.
    void failsAtTheFirstWrite()
    {
        FakeWidgetStore widgets;
        // The failure hook is set before the service is built. The empty calls list below shows
        // that the throwing write is not recorded.
        widgets.failure
            = [] { throw MissingPluginException(QStringLiteral("home_widget"), QStringLiteral("saveWidgetData")); };
        HomeWidgetService service(widgets);
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, runTask(service.updateWidgetData({})));
        QVERIFY(widgets.calls.isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    // Where a store exists, the values go in the fixed order with their defaults, then the refresh.
    void writesEveryKeyInOrderThenRefreshes()
    {
        FakeWidgetStore widgets;
        QStringList &calls = widgets.calls;
        LogCapture log;
        HomeWidgetService::WidgetData d;
        d.totalRecordings = 3;
        d.totalDuration = "2h 5m";
        d.lastNoteDuration = "3m 7s";
        d.weeklyActivity = "0,2,1,0,0,0,0";
        HomeWidgetService service(widgets);
        runTask(service.updateWidgetData(d));

        // Unset fields take their defaults: title "No recordings yet", isRecording false, category
        // "other", both counts 0, date and summary empty.
        QCOMPARE(calls,
                 (QStringList{"totalRecordings=3", "totalDuration=2h 5m", "lastRecordingTitle=No recordings yet",
                              "lastRecordingDate=", "isRecording=false", "lastNoteSummary=", "lastNoteCategory=other",
                              "lastNoteActions=0", "lastNoteDecisions=0", "lastNoteDuration=3m 7s",
                              "weeklyActivity=0,2,1,0,0,0,0", "updateWidget"}));
        // The log line reports totalRecordings, 3 here.
        QCOMPARE(log.lines(), QStringList{"[HomeWidget] Data updated: 3 recordings"});
    }
};

QTEST_GUILESS_MAIN(HomeWidgetServiceTest)
#include "home_widget_service_test.moc"
