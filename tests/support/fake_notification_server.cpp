/*
 * Runs a private dbus-daemon for each instance and serves the notification interface on it. The
 * constructor reads the daemon's address and opens two named connections, one that the server
 * registers on and one under a client name. start() and stop() add and withdraw the object and the
 * well-known name, and the slots record each call into the public lists.
 */
#include "fake_notification_server.h"

#include <QDBusMessage>

namespace norvel::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer()
{
    // Connection names are process-wide in Qt, so the counter gives each instance its own pair of
    // names.
    static int servers = 0;
    const int n = ++servers;
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QString address;
    if (m_daemon.waitForStarted(5000)) {
        // With --print-address=1 the daemon writes its address as a line on stdout, and the loop
        // waits for a whole line. If the daemon fails to start, address stays empty, the
        // connections don't connect and start() returns false.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) { }
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    const QString serverName = QStringLiteral("fake-notifications-%1").arg(n);
    m_clientName = QStringLiteral("fake-notifications-client-%1").arg(n);
    m_bus = QDBusConnection::connectToBus(address, serverName);
    QDBusConnection::connectToBus(address, m_clientName);
}

FakeNotificationServer::~FakeNotificationServer()
{
    // The service and object are withdrawn before the connections close. The daemon is killed if
    // it has not ended within three seconds of terminate.
    stop();
    QDBusConnection::disconnectFromBus(m_clientName);
    QDBusConnection::disconnectFromBus(m_bus.name());
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(3000))
        m_daemon.kill();
    m_daemon.waitForFinished(1000);
}

bool FakeNotificationServer::start()
{
    if (!m_bus.isConnected())
        return false;
    // Registration of the object is remembered, so a second start() only takes the service name
    // again.
    if (!m_registered && !m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots))
        return false;
    m_registered = true;
    return m_bus.registerService(kService);
}

void FakeNotificationServer::stop()
{
    if (!m_bus.isConnected())
        return;
    m_bus.unregisterService(kService);
    if (m_registered)
        m_bus.unregisterObject(kPath);
    m_registered = false;
}

bool FakeNotificationServer::emitSignal(const QString &name, const QVariantList &args)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
    signal.setArguments(args);
    return m_bus.send(signal);
}

uint FakeNotificationServer::Notify(const QString &app, uint replacesId, const QString &icon, const QString &summary,
                                    const QString &body, const QStringList &actions, const QVariantMap &hints,
                                    int timeout)
{
    Q_UNUSED(app);
    Q_UNUSED(icon);
    Q_UNUSED(actions);
    Q_UNUSED(hints);
    Q_UNUSED(timeout);
    // A non-zero replacesId comes back as the id; otherwise ids count up from nextId (7, 8, ...).
    // The call is recorded either way.
    const uint id = replacesId ? replacesId : nextId++;
    notified << Notification{replacesId, summary, body, id};
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    if (failClose) {
        // The caller receives a D-Bus error, and nothing is added to closed.
        sendErrorReply(QDBusError::Failed, QStringLiteral("server refused"));
        return;
    }
    closed << id;
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return capabilities;
}

} // namespace norvel::test
