#include "coro_test.h"
#include "log_capture.h"
#include "services/notification_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

// A notification server on its own bus connection, answering like a desktop's.
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries, bodies;
    QList<uint> closed;
    bool failClose = false;
    uint nextId = 7;

public Q_SLOTS:
    uint Notify(const QString &app, uint replacesId, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(app);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        summaries << summary;
        bodies << body;
        return replacesId ? replacesId : nextId++;
    }
    void CloseNotification(uint id)
    {
        if (failClose) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("server refused"));
            return;
        }
        closed << id;
    }
};

class NotificationServiceTest : public QObject
{
    Q_OBJECT

    FakeNotificationServer m_server;
    QDBusConnection m_serverBus{QString()};

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session (run through scripts/test.sh)");
        m_serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications"));
        QVERIFY(m_serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_server,
                                           QDBusConnection::ExportAllSlots));
        QVERIFY(m_serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    void initializeLogsOnce()
    {
        LogCapture log;
        runTask(NotificationService::instance().initialize());
        runTask(NotificationService::instance().initialize());
        QCOMPARE(log.lines(), QStringList{"[Notifications] Initialized"});
    }

    void showsAndCancelsProcessingComplete()
    {
        NotificationService &n = NotificationService::instance();
        runTask(n.showProcessingComplete(QStringLiteral("Weekly sync")));
        QCOMPARE(m_server.summaries.last(), QStringLiteral("Processing Complete"));
        QCOMPARE(m_server.bodies.last(), QStringLiteral("Your recording \"Weekly sync\" is ready to view."));

        // The same local id replaces the earlier notification instead of stacking a second one.
        runTask(n.showProcessingComplete(QStringLiteral("Retro")));
        QCOMPARE(m_server.nextId, 8u);

        LogCapture log;
        runTask(n.cancelProcessingComplete());
        QCOMPARE(m_server.closed, QList<uint>{7});
        QVERIFY(log.lines().isEmpty());
    }

    void tapOnOurNotificationIsReported()
    {
        NotificationService &n = NotificationService::instance();
        runTask(n.initialize());
        runTask(n.showProcessingComplete(QStringLiteral("Standup")));
        QSignalSpy tapped(&n, &NotificationService::tapped);
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << m_server.nextId - 1 << QStringLiteral("default");
        QVERIFY(m_serverBus.send(signal));
        QTRY_COMPARE(tapped.count(), 1);
        QCOMPARE(tapped.first().first().toInt(), NotificationService::processingCompleteId);
    }

    void cancelFailureIsLoggedNotRaised()
    {
        NotificationService &n = NotificationService::instance();
        runTask(n.showProcessingComplete(QStringLiteral("x")));
        m_server.failClose = true;
        LogCapture log;
        runTask(n.cancelProcessingComplete());
        m_server.failClose = false;
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith("[Notifications] cancelProcessingComplete failed: "));
        QVERIFY(log.lines().first().contains("server refused"));
    }

    // Without a notification server a failure to show reaches the caller.
    void showFailureReachesTheCaller()
    {
        QVERIFY(m_serverBus.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
        bool threw = false;
        try {
            runTask(NotificationService::instance().showProcessingComplete(QStringLiteral("x")));
        } catch (const std::exception &) {
            threw = true;
        }
        QVERIFY(threw);
    }
};

QTEST_GUILESS_MAIN(NotificationServiceTest)
#include "notification_service_test.moc"
