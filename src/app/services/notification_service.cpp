#include "services/notification_service.h"

#include "core/utils/log.h"

#include <QCoro/QCoroDBusPendingReply>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <stdexcept>

namespace norvel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

std::runtime_error dbusError(const QDBusError &e)
{
    return std::runtime_error((e.name() + QStringLiteral(": ") + e.message()).toStdString());
}

} // namespace

NotificationService &NotificationService::instance()
{
    static NotificationService *service = new NotificationService(); // lives as long as the process
    return *service;
}

QCoro::Task<void> NotificationService::initialize()
{
    if (m_initialized)
        co_return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw std::runtime_error("no D-Bus session bus: " + bus.lastError().message().toStdString());
    // The tap handler: the server reports clicks on our notifications through ActionInvoked.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    m_initialized = true;
    logLine(QStringLiteral("[Notifications] Initialized"));
}

QCoro::Task<void> NotificationService::show(int id, QString title, QString body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw std::runtime_error("no D-Bus session bus");
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const uint replaces = m_serverIds.value(id, 0);
    msg << QStringLiteral("Norvelo") << replaces << QString() << title << body
        << QStringList{QStringLiteral("default"), QString()} << QVariantMap() << -1;
    QDBusPendingReply<uint> reply = co_await QDBusPendingReply<uint>(bus.asyncCall(msg));
    if (reply.isError())
        throw dbusError(reply.error());
    m_serverIds.insert(id, reply.value());
}

QCoro::Task<void> NotificationService::cancel(int id)
{
    const auto it = m_serverIds.constFind(id);
    if (it == m_serverIds.constEnd())
        co_return;
    const uint serverId = it.value();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw std::runtime_error("no D-Bus session bus");
    QDBusMessage msg =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    msg << serverId;
    QDBusPendingReply<> reply = co_await QDBusPendingReply<>(bus.asyncCall(msg));
    if (reply.isError())
        throw dbusError(reply.error());
    m_serverIds.remove(id);
}

QCoro::Task<void> NotificationService::showProcessingComplete(QString title)
{
    co_await show(processingCompleteId, QStringLiteral("Processing Complete"),
                  QStringLiteral("Your recording \"") + title + QStringLiteral("\" is ready to view."));
}

QCoro::Task<void> NotificationService::cancelProcessingComplete()
{
    try {
        co_await cancel(processingCompleteId);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Notifications] cancelProcessingComplete failed: ") + QString::fromUtf8(e.what()));
    }
}

void NotificationService::onActionInvoked(uint serverId, const QString &actionKey)
{
    Q_UNUSED(actionKey);
    for (auto it = m_serverIds.constBegin(); it != m_serverIds.constEnd(); ++it) {
        if (it.value() == serverId) {
            Q_EMIT tapped(it.key());
            return;
        }
    }
}

void NotificationService::onClosed(uint serverId, uint reason)
{
    Q_UNUSED(reason);
    for (auto it = m_serverIds.begin(); it != m_serverIds.end(); ++it) {
        if (it.value() == serverId) {
            m_serverIds.erase(it);
            return;
        }
    }
}

} // namespace norvel
