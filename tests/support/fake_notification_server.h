#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>

namespace norvel::test {

// A desktop notification server on a private session bus of its own (a dbus-daemon started for it, so
// tests running side by side do not share the server's name), answering like a real one and recording
// every call. The service under test connects through clientConnection().
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification
    {
        uint replacesId = 0;
        QString summary;
        QString body;
        uint id = 0; // what the server answered
    };

    FakeNotificationServer();
    ~FakeNotificationServer() override;

    // Takes the well-known name on the private bus (false without one).
    bool start();
    void stop();
    QDBusConnection &bus() { return m_bus; }
    // The name of a connection to the same bus for the service under test.
    QString clientConnection() const { return m_clientName; }
    // Sends a signal as the server (ActionInvoked, NotificationClosed).
    bool emitSignal(const QString &name, const QVariantList &args);

    QList<Notification> notified;
    QList<uint> closed;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    bool failClose = false;
    uint nextId = 7;

public Q_SLOTS:
    uint Notify(const QString &app, uint replacesId, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

private:
    QProcess m_daemon;
    QDBusConnection m_bus{QString()};
    QString m_clientName;
    bool m_registered = false;
};

} // namespace norvel::test
