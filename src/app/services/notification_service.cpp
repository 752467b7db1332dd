/*
 * Shows and closes desktop notifications through the org.freedesktop.Notifications D-Bus
 * interface, and keeps the repeating reminders in its own ReminderScheduler, whose fired signal
 * leads back into showReminder. Every Notify or CloseNotification call is queued through
 * waitForTurn and endTurn, which share m_serverCallRunning and the serverCallDone signal. This
 * means each call sees the server id that the previous one stored in m_serverIds. showNow fills
 * m_serverIds, and both cancelNow and the server's NotificationClosed signal clear it. initialize
 * subscribes to ActionInvoked and NotificationClosed, and turns clicks into the tapped signal. Bus
 * errors become PlatformServiceMissingException or NotificationServerException through
 * throwDbusError.
 */
#include "services/notification_service.h"

#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/platform_channels.h"
#include "core/utils/scope_guard.h"
#include "core/utils/unawaited.h"

#include <QCoro/QCoroDBusPendingReply>
#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QPointer>

#include <stdexcept>

namespace norvel {

namespace {

// The well-known name, object path and interface of the notification server, used for every method
// call and both signal subscriptions.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Sent as the application-name argument of Notify, and used as the title of reminder
// notifications.
const QString kProductName = QStringLiteral("Norvelo");

// A session without a notification server (or without a bus) is a host that lacks the service, not a
// failure of ours.
[[noreturn]] void throwDbusError(const QDBusError &e)
{
    // The exception text carries both the D-Bus error name and its message, so a log line shows
    // which error came back.
    const std::string text = (e.name() + QStringLiteral(": ") + e.message()).toStdString();
    // Both tests mean that no process owns the notification service name. Any other error counts
    // as a failure of the server itself.
    if (e.type() == QDBusError::ServiceUnknown
        || e.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        throw PlatformServiceMissingException(text);
    throw NotificationServerException(text);
}

// Takes the connection by value and hands it back, so call sites can write connected(this->bus()).
// It throws with the connection's last error text when there is no bus.
QDBusConnection connected(QDBusConnection bus)
{
    if (!bus.isConnected())
        throw PlatformServiceMissingException("no D-Bus session bus: " + bus.lastError().message().toStdString());
    return bus;
}

// Only dailyReminderId gets the daily text. Any other id, the weekly one included, gets the sync
// text.
QString reminderBody(int id)
{
    return id == NotificationService::dailyReminderId
        ? QStringLiteral("Don't forget to record your meetings today!")
        : QStringLiteral("Your weekly cloud sync is ready. Open the app to sync your recordings.");
}

// Fills unset options before anything reads them. It runs in the member initialiser, so
// m_reminders is built from the filled path and clock.
NotificationService::Options withDefaults(NotificationService::Options o)
{
    if (o.schedulePath.isEmpty())
        o.schedulePath = AppPaths::appSupportDir() + QStringLiteral("/norvel_data/reminders.json");
    if (!o.nowMs)
        o.nowMs = [] { return Clock::nowMs(); };
    return o;
}

} // namespace

NotificationService::NotificationService(Options options, QObject *parent)
    : QObject(parent),
      m_options(withDefaults(std::move(options))),
      m_reminders(m_options.schedulePath, m_options.nowMs, m_options.maxWaitMs)
{
    // A fired reminder is shown without anyone awaiting it. showReminder catches std::exception,
    // so a failure of this detached task is logged instead of lost.
    connect(&m_reminders, &ReminderScheduler::fired, this, [this](int id) { unawaited(showReminder(id)); });
}

QDBusConnection NotificationService::bus() const
{
    // A non-empty busConnection names a connection that must already have been opened under that
    // name elsewhere.
    return m_options.busConnection.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_options.busConnection);
}

QCoro::Task<void> NotificationService::initialize()
{
    // The flag is set only after both subscriptions succeed, so a call that threw earlier can be
    // retried. A retry loads the schedule again.
    if (m_initialized)
        co_return;
    // Our own scheduler stands in for the one the desktop lacks: re-arm what was switched on before.
    m_reminders.load();
    // The schedule is loaded before the bus is checked, so stored reminders are armed even when
    // this call then throws for a missing bus.
    QDBusConnection bus = connected(this->bus());
    // The tap handler: the server reports clicks on our notifications through ActionInvoked.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    m_initialized = true;
    logLine(QStringLiteral("[Notifications] Initialized"));
}

QCoro::Task<bool> NotificationService::requestPermission()
{
    QDBusConnection bus = this->bus();
    // With no bus, this returns false instead of throwing. Only an error from the NameHasOwner
    // query itself reaches the caller.
    if (!bus.isConnected() || !bus.interface())
        co_return false;
    // The desktop asks nobody for permission: a running notification server is the answer.
    QDBusMessage msg = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    msg << kService;
    QDBusPendingReply<bool> reply = co_await QDBusPendingReply<bool>(bus.asyncCall(msg));
    if (reply.isError())
        throwDbusError(reply.error());
    co_return reply.value();
}

QCoro::Task<bool> NotificationService::bodyMarkup()
{
    QDBusConnection bus = connected(this->bus());
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    // Asked on every show, so a server restarted with different capabilities is noticed.
    QDBusPendingReply<QStringList> reply = co_await QDBusPendingReply<QStringList>(bus.asyncCall(msg));
    // A server that cannot say is taken at its plain-text word; Notify reports a real failure.
    co_return !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
}

QCoro::Task<void> NotificationService::waitForTurn()
{
    // A loop rather than a single wait, because one serverCallDone can wake several waiters. The
    // first to resume takes the flag, and the others see it set again and keep waiting.
    while (m_serverCallRunning)
        co_await qCoro(this, &NotificationService::serverCallDone);
    m_serverCallRunning = true;
}

void NotificationService::endTurn()
{
    // The flag is cleared before the emit, so a waiter resumed from inside the emit finds the turn
    // free.
    m_serverCallRunning = false;
    Q_EMIT serverCallDone();
}

// Each step checks that the service is still there after a wait: a call nobody waits for may outlive the
// container that owns it.
QCoro::Task<void> NotificationService::show(int id, QString title, QString body)
{
    // The guard checks this pointer, so endTurn is skipped when the service was destroyed during
    // the wait.
    QPointer<NotificationService> self(this);
    co_await waitForTurn();
    // The turn ends however the call ends.
    const auto endOfTurn = onScopeExit([&self] {
        if (self)
            self->endTurn();
    });
    // An exception from showNow leaves show through the scope guard, so the turn is released
    // before the error reaches the caller.
    auto showing = showNow(id, std::move(title), std::move(body));
    co_await std::move(showing);
}

QCoro::Task<void> NotificationService::cancel(int id)
{
    QPointer<NotificationService> self(this);
    co_await waitForTurn();
    // The turn ends however the call ends.
    const auto endOfTurn = onScopeExit([&self] {
        if (self)
            self->endTurn();
    });
    auto closing = cancelNow(id);
    co_await std::move(closing);
}

QCoro::Task<void> NotificationService::showNow(int id, QString title, QString body)
{
    QPointer<NotificationService> self(this);
    QDBusConnection bus = connected(this->bus());
    // A server with body markup would read a note title's "<" and "&" as tags.
    auto markupQuery = bodyMarkup();
    // The markup answer is awaited outside the server-call queue's reach. The object may be gone
    // when this resumes, hence the check below.
    const bool markup = co_await std::move(markupQuery);
    if (!self)
        co_return;
    if (markup)
        body = body.toHtmlEscaped();
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // 0 asks the server for a new notification. A stored id makes Notify replace that
    // notification.
    const uint replaces = m_serverIds.value(id, 0);
    // Arguments in Notify order: app name, id to replace, empty icon, summary, body, the "default"
    // action with an empty label, no hints, and -1 for the server's own timeout. The default
    // action is what makes a click report ActionInvoked.
    msg << kProductName << replaces << QString() << title << body << QStringList{QStringLiteral("default"), QString()}
        << QVariantMap() << -1;
    QDBusPendingReply<uint> reply = co_await QDBusPendingReply<uint>(bus.asyncCall(msg));
    if (reply.isError())
        throwDbusError(reply.error());
    if (self)
        m_serverIds.insert(id, reply.value());
}

QCoro::Task<void> NotificationService::cancelNow(int id)
{
    const auto it = m_serverIds.constFind(id);
    // With nothing shown under this id, there is nothing to close. It returns without touching the
    // bus, so it never throws even without one.
    if (it == m_serverIds.constEnd())
        co_return;
    const uint serverId = it.value();
    QPointer<NotificationService> self(this);
    QDBusConnection bus = connected(this->bus());
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    msg << serverId;
    QDBusPendingReply<> reply = co_await QDBusPendingReply<>(bus.asyncCall(msg));
    if (reply.isError())
        throwDbusError(reply.error());
    // The mapping is dropped only after the server confirms. After a failure it stays, so a later
    // cancel can try again.
    if (self)
        m_serverIds.remove(id);
}

QCoro::Task<void> NotificationService::scheduleReminder(int id, qint64 intervalMs)
{
    QPointer<NotificationService> self(this);
    // Cancelling first drops any old schedule entry and closes a notification still on screen. If
    // that throws, repeat is not reached and the error reaches the caller.
    auto closing = cancelReminder(id);
    co_await std::move(closing);
    if (self)
        m_reminders.repeat(id, intervalMs);
}

QCoro::Task<void> NotificationService::cancelReminder(int id)
{
    // Off in the schedule first: a server that cannot be reached must not keep the reminder repeating.
    m_reminders.remove(id);
    // The close goes through the queued cancel, not cancelNow, so it waits for any show still in
    // flight.
    auto closing = cancel(id);
    co_await std::move(closing);
}

QCoro::Task<void> NotificationService::showReminder(int id)
{
    try {
        // The reminder's body depends only on its id, through reminderBody.
        auto showing = show(id, kProductName, reminderBody(id));
        co_await std::move(showing);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Notifications] Reminder %1 could not be shown: ").arg(id)
                + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> NotificationService::scheduleDailyReminder()
{
    // dailyIntervalMs is 86,400,000 ms. The log line below states that the first firing is counted
    // from now.
    auto scheduling = scheduleReminder(dailyReminderId, dailyIntervalMs);
    co_await std::move(scheduling);
    logLine(QStringLiteral("[Notifications] Daily reminder scheduled (every 24 h from now)"));
}

QCoro::Task<void> NotificationService::cancelDailyReminder()
{
    auto cancelling = cancelReminder(dailyReminderId);
    co_await std::move(cancelling);
    logLine(QStringLiteral("[Notifications] Daily reminder cancelled"));
}

QCoro::Task<void> NotificationService::scheduleWeeklySyncReminder()
{
    auto scheduling = scheduleReminder(weeklySyncReminderId, weeklyIntervalMs);
    co_await std::move(scheduling);
    logLine(QStringLiteral("[Notifications] Weekly sync reminder scheduled"));
}

QCoro::Task<void> NotificationService::cancelWeeklySyncReminder()
{
    auto cancelling = cancelReminder(weeklySyncReminderId);
    co_await std::move(cancelling);
    logLine(QStringLiteral("[Notifications] Weekly sync reminder cancelled"));
}

QCoro::Task<void> NotificationService::showProcessingComplete(QString title)
{
    // The title goes in raw. showNow escapes it when the server reads body markup.
    auto showing = show(processingCompleteId, QStringLiteral("Processing Complete"),
                        QStringLiteral("Your recording \"") + title + QStringLiteral("\" is ready to view."));
    co_await std::move(showing);
}

QCoro::Task<void> NotificationService::cancelProcessingComplete()
{
    try {
        // cancel is a no-op when nothing was shown, so this only logs real bus or server failures.
        auto closing = cancel(processingCompleteId);
        co_await std::move(closing);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Notifications] cancelProcessingComplete failed: ") + QString::fromUtf8(e.what()));
    }
}

void NotificationService::onActionInvoked(uint serverId, const QString &actionKey)
{
    Q_UNUSED(actionKey);
    // A linear search over our ids. ActionInvoked reaches every subscriber, so clicks on other
    // programs' notifications find no match and are ignored.
    for (auto it = m_serverIds.constBegin(); it != m_serverIds.constEnd(); ++it) {
        if (it.value() == serverId) {
            // Our notifications carry an empty payload; a tap only brings the program forward.
            logLine(QStringLiteral("[Notifications] Tapped: "));
            Q_EMIT tapped(it.key());
            return;
        }
    }
}

void NotificationService::onClosed(uint serverId, uint reason)
{
    Q_UNUSED(reason);
    // Once the server has closed a notification for any reason, its id is forgotten. The next show
    // then asks for a new notification instead of replacing one that is gone.
    for (auto it = m_serverIds.begin(); it != m_serverIds.end(); ++it) {
        if (it.value() == serverId) {
            // Erasing inside the loop is fine here because the loop returns at once.
            m_serverIds.erase(it);
            return;
        }
    }
}

} // namespace norvel
