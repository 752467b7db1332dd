#pragma once

#include "services/reminder_scheduler.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace norvel {

// The notification server answered a call with an error; the text is the bus error's name and message.
class NotificationServerException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Local notifications through the desktop's notification server (org.freedesktop.Notifications), with
// the repeating reminders kept by a scheduler of our own.
class NotificationService : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString schedulePath; // empty: reminders.json in the data folder
        std::function<qint64()> nowMs; // empty: the program's clock
        int maxWaitMs = 60 * 1000; // longest sleep before the reminders look at the clock again
        QString busConnection; // empty: the session bus; else a connection made by that name
    };

    NotificationService() : NotificationService(Options()) { }
    explicit NotificationService(Options options, QObject *parent = nullptr);

    static constexpr int dailyReminderId = 100;
    static constexpr int weeklySyncReminderId = 101;
    static constexpr int processingCompleteId = 102;
    static constexpr qint64 dailyIntervalMs = 86400LL * 1000;
    static constexpr qint64 weeklyIntervalMs = 604800LL * 1000;

    // First call arms the stored reminders and connects to the notification server; its failure reaches
    // the caller.
    [[nodiscard]] QCoro::Task<void> initialize();
    // True when a notification server is running; false without a session bus.
    [[nodiscard]] QCoro::Task<bool> requestPermission();
    // Failures reach the caller.
    [[nodiscard]] QCoro::Task<void> scheduleDailyReminder();
    [[nodiscard]] QCoro::Task<void> cancelDailyReminder();
    [[nodiscard]] QCoro::Task<void> scheduleWeeklySyncReminder();
    [[nodiscard]] QCoro::Task<void> cancelWeeklySyncReminder();
    [[nodiscard]] QCoro::Task<void> showProcessingComplete(QString title);
    // Never fails; failures are logged.
    [[nodiscard]] QCoro::Task<void> cancelProcessingComplete();

    bool isInitialized() const { return m_initialized; }
    const ReminderScheduler &reminders() const { return m_reminders; }

Q_SIGNALS:
    // The user clicked one of our notifications (its local id).
    void tapped(int id);
    // A call to the notification server ended; the next one waiting may go.
    void serverCallDone();

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onClosed(uint serverId, uint reason);

private:
    // One at a time: a second show must see the server id the first one got, or it stacks a second
    // notification instead of replacing the first.
    [[nodiscard]] QCoro::Task<void> show(int id, QString title, QString body);
    [[nodiscard]] QCoro::Task<void> cancel(int id);
    [[nodiscard]] QCoro::Task<void> showNow(int id, QString title, QString body);
    [[nodiscard]] QCoro::Task<void> cancelNow(int id);
    [[nodiscard]] QCoro::Task<void> waitForTurn();
    void endTurn();
    QDBusConnection bus() const;
    [[nodiscard]] QCoro::Task<bool> bodyMarkup();
    [[nodiscard]] QCoro::Task<void> scheduleReminder(int id, qint64 intervalMs);
    [[nodiscard]] QCoro::Task<void> cancelReminder(int id);
    [[nodiscard]] QCoro::Task<void> showReminder(int id);

    bool m_initialized = false;
    bool m_serverCallRunning = false;
    QHash<int, uint> m_serverIds; // our id -> the server's id
    Options m_options;
    ReminderScheduler m_reminders;
};

} // namespace norvel
