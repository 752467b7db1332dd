#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace norvel {

class ProviderContainer;

// Runs the automatic cloud sync when it is due: signed in, sync on, and a pending background request,
// no sync yet, or at least 25 whole hours since the last one.
class SyncManager
{
public:
    static inline const QString weeklySyncTask = QStringLiteral("com.quobrin.norvel.weeklySync");

    // Completes at once; nothing to register on this host.
    [[nodiscard]] static QCoro::Task<void> initialize();
    // Waits (at most waitLimitMs) for the restored session and the stored sync values before it decides.
    // Never raises.
    [[nodiscard]] static QCoro::Task<void> syncIfNeeded(ProviderContainer &container);
    [[nodiscard]] static QCoro::Task<bool> hasPendingSync();
    [[nodiscard]] static QCoro::Task<void> clearPendingSync();
    // The background scheduler's task handler; answers true for every task.
    [[nodiscard]] static QCoro::Task<bool> handleBackgroundTask(QString taskName);

    static int waitLimitMs; // tests shorten it
};

} // namespace norvel
