#include "coro_test.h"
#include "fake_notification_server.h"
#include "log_capture.h"
#include "services/notification_service.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
constexpr qint64 kDay = 86400LL * 1000;
constexpr qint64 kStart = 1773069600000LL; // 15:20 UTC
} // namespace

class NotificationServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeNotificationServer> m_server;
    QTemporaryDir m_dir;
    qint64 m_now = kStart;

    std::unique_ptr<NotificationService> makeService()
    {
        NotificationService::Options o;
        o.schedulePath = m_dir.filePath(QStringLiteral("reminders.json"));
        o.nowMs = [this] { return m_now; };
        o.maxWaitMs = 5;
        o.busConnection = m_server->clientConnection();
        return std::make_unique<NotificationService>(o);
    }

private Q_SLOTS:
    void init()
    {
        m_now = kStart;
        QFile::remove(m_dir.filePath(QStringLiteral("reminders.json")));
        m_server = std::make_unique<FakeNotificationServer>();
        QVERIFY(m_server->start());
    }

    void cleanup() { m_server.reset(); }

    void initializeLogsOnce()
    {
        auto n = makeService();
        LogCapture log;
        runTask(n->initialize());
        runTask(n->initialize());
        QCOMPARE(log.lines(), QStringList{"[Notifications] Initialized"});
    }

    void showsReplacesAndCancelsProcessingComplete()
    {
        auto n = makeService();
        runTask(n->showProcessingComplete(QStringLiteral("Weekly sync")));
        QCOMPARE(m_server->notified.size(), 1);
        QCOMPARE(m_server->notified[0].replacesId, 0u);
        QCOMPARE(m_server->notified[0].summary, QStringLiteral("Processing Complete"));
        QCOMPARE(m_server->notified[0].body, QStringLiteral("Your recording \"Weekly sync\" is ready to view."));

        // The same local id replaces the earlier notification instead of stacking a second one.
        runTask(n->showProcessingComplete(QStringLiteral("Retro")));
        QCOMPARE(m_server->notified[1].replacesId, m_server->notified[0].id);

        LogCapture log;
        runTask(n->cancelProcessingComplete());
        QCOMPARE(m_server->closed, QList<uint>{m_server->notified[0].id});
        QVERIFY(log.lines().isEmpty());
        // Nothing left to close.
        runTask(n->cancelProcessingComplete());
        QCOMPARE(m_server->closed.size(), 1);
    }

    // Two completions in quick succession still give one notification: the second waits for the
    // server's id of the first.
    void backToBackShowsReplace()
    {
        auto n = makeService();
        auto a = n->showProcessingComplete(QStringLiteral("A"));
        auto b = n->showProcessingComplete(QStringLiteral("B"));
        runTask(std::move(a));
        runTask(std::move(b));
        QCOMPARE(m_server->notified.size(), 2);
        QCOMPARE(m_server->notified[1].replacesId, m_server->notified[0].id);
        QCOMPARE(m_server->notified[1].body, QStringLiteral("Your recording \"B\" is ready to view."));
    }

    // A show nobody waits for ends quietly when its service is gone before the server answers: it sends
    // nothing more and touches nothing of the service.
    void showOutlivingItsServiceEndsQuietly()
    {
        auto n = makeService();
        auto showing = n->showProcessingComplete(QStringLiteral("A"));
        n.reset();
        QTRY_VERIFY(showing.isReady());
        QTest::qWait(50);
        QVERIFY(m_server->notified.isEmpty());
    }

    // A title is text: escaped only for a server that reads the body as markup.
    void bodyIsEscapedOnlyForMarkupServers()
    {
        const QString title = QStringLiteral("Q&A <b>retro</b>");
        auto n = makeService();
        runTask(n->showProcessingComplete(title));
        QCOMPARE(m_server->notified.last().body, "Your recording \"" + title + "\" is ready to view.");

        m_server->capabilities << QStringLiteral("body-markup");
        runTask(n->showProcessingComplete(title));
        QCOMPARE(m_server->notified.last().body,
                 QStringLiteral("Your recording &quot;Q&amp;A &lt;b&gt;retro&lt;/b&gt;&quot; is ready to view."));
    }

    void tapOnOurNotificationIsReported()
    {
        auto n = makeService();
        runTask(n->initialize());
        runTask(n->showProcessingComplete(QStringLiteral("Standup")));
        QSignalSpy tapped(n.get(), &NotificationService::tapped);
        LogCapture log;
        QVERIFY(m_server->emitSignal(QStringLiteral("ActionInvoked"),
                                     {m_server->notified.last().id, QStringLiteral("default")}));
        QTRY_COMPARE(tapped.count(), 1);
        QCOMPARE(tapped.first().first().toInt(), NotificationService::processingCompleteId);
        QCOMPARE(log.lines(), QStringList{"[Notifications] Tapped: "});
    }

    void cancelFailureIsLoggedNotRaised()
    {
        auto n = makeService();
        runTask(n->showProcessingComplete(QStringLiteral("x")));
        m_server->failClose = true;
        LogCapture log;
        runTask(n->cancelProcessingComplete());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith("[Notifications] cancelProcessingComplete failed: "));
        QVERIFY(log.lines().first().contains("server refused"));
    }

    // Without a notification server a failure to show reaches the caller, and permission is refused.
    void withoutAServer()
    {
        auto n = makeService();
        QVERIFY(runTask(n->requestPermission()));
        m_server->stop();
        QVERIFY(!runTask(n->requestPermission()));
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(n->showProcessingComplete(QStringLiteral("x"))));
    }

    // Switched on at 15:20, the daily reminder comes 24 h later and every 24 h after, replacing itself;
    // switched off, it is withdrawn and comes no more.
    void dailyReminderRepeatsFromWhenItWasSwitchedOn()
    {
        auto n = makeService();
        LogCapture log;
        runTask(n->scheduleDailyReminder());
        QVERIFY(log.contains("[Notifications] Daily reminder scheduled"));

        m_now = kStart + kDay - 1;
        QTest::qWait(30);
        QVERIFY(m_server->notified.isEmpty());
        m_now = kStart + kDay;
        QTRY_COMPARE(m_server->notified.size(), 1);
        QCOMPARE(m_server->notified[0].summary, QStringLiteral("Norvelo"));
        QCOMPARE(m_server->notified[0].body, QStringLiteral("Don't forget to record your meetings today!"));
        m_now = kStart + 2 * kDay;
        QTRY_COMPARE(m_server->notified.size(), 2);
        QCOMPARE(m_server->notified[1].replacesId, m_server->notified[0].id);

        runTask(n->cancelDailyReminder());
        QCOMPARE(m_server->closed, QList<uint>{m_server->notified[0].id});
        QVERIFY(log.contains("[Notifications] Daily reminder cancelled"));
        m_now = kStart + 5 * kDay;
        QTest::qWait(30);
        QCOMPARE(m_server->notified.size(), 2);
    }

    // A new run of the program finds the weekly reminder still scheduled on its first anchor.
    void weeklyReminderSurvivesARestart()
    {
        {
            auto first = makeService();
            runTask(first->scheduleWeeklySyncReminder());
        }
        m_now = kStart + 10 * kDay;
        auto second = makeService();
        runTask(second->initialize());
        QCOMPARE(second->reminders().nextFiringMs(NotificationService::weeklySyncReminderId), kStart + 14 * kDay);
        QTest::qWait(30);
        QVERIFY(m_server->notified.isEmpty()); // the firing of day 7 is not replayed

        m_now = kStart + 14 * kDay;
        QTRY_COMPARE(m_server->notified.size(), 1);
        QCOMPARE(m_server->notified[0].body,
                 QStringLiteral("Your weekly cloud sync is ready. Open the app to sync your recordings."));
    }

    // Reminders need no server to be scheduled; a firing without one is logged.
    void reminderWithoutAServerIsLogged()
    {
        m_server->stop();
        auto n = makeService();
        runTask(n->scheduleDailyReminder());
        LogCapture log;
        m_now = kStart + kDay;
        QTRY_VERIFY(log.contains("[Notifications] Reminder 100 could not be shown: "));
    }
};

QTEST_GUILESS_MAIN(NotificationServiceTest)
#include "notification_service_test.moc"
