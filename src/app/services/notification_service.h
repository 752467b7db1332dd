#pragma once

#include "core/utils/provider_container.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

namespace norvel {

// Local notifications through the desktop's notification server (org.freedesktop.Notifications).
class NotificationService : public QObject
{
    Q_OBJECT
public:
    static NotificationService &instance();

    static constexpr int processingCompleteId = 102;

    // First call connects to the notification server; its failure reaches the caller.
    [[nodiscard]] QCoro::Task<void> initialize();
    // Failures reach the caller.
    [[nodiscard]] QCoro::Task<void> showProcessingComplete(QString title);
    // Never fails; failures are logged.
    [[nodiscard]] QCoro::Task<void> cancelProcessingComplete();

    bool isInitialized() const { return m_initialized; }

Q_SIGNALS:
    // The user clicked one of our notifications (its local id).
    void tapped(int id);

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onClosed(uint serverId, uint reason);

private:
    NotificationService() = default;
    [[nodiscard]] QCoro::Task<void> show(int id, QString title, QString body);
    [[nodiscard]] QCoro::Task<void> cancel(int id);

    bool m_initialized = false;
    QHash<int, uint> m_serverIds; // our id -> the server's id
};

// Hands out the process-wide instance (the container does not own it).
inline const Provider<NotificationService> notificationServiceProvider{
    "notificationServiceProvider", [](ProviderContainer &) {
        return std::shared_ptr<NotificationService>(&NotificationService::instance(), [](NotificationService *) {});
    }};

} // namespace norvel
