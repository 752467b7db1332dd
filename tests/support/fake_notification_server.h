#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>

namespace norvel::test {

// A desktop notification server on a bus connection of its own, answering like a real one and
// recording every call.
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

    // Takes the well-known name on the session bus (false without one).
    bool start();
    void stop();
    QDBusConnection &bus() { return m_bus; }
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
    QDBusConnection m_bus{QString()};
    bool m_registered = false;
};

} // namespace norvel::test
