/*
 * Implements the automatic sync decision and the pending background-sync flag kept in secure
 * storage. The background handler sets the flag only for the weekly task. syncIfNeeded reads the
 * flag, runs the shared sync coordinator when a sync is due, and clears the flag only after a sync
 * that did not fail. Every await is followed by a check that the auth notifier still exists, so a
 * rebuild during the wait ends the run quietly.
 */
#include "config/sync_manager.h"

#include "config/settings_providers.h"
#include "config/sync_languages_notifier.h"
#include "config/sync_outcome_text.h"
#include "config/sync_providers.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace norvel {

int SyncManager::waitLimitMs = 5000;

namespace {
// Whether the promise's future has already finished, so the timer and the value checks never
// finish it twice.
bool done(const QPromise<void> &p)
{
    return p.future().isFinished();
}
} // namespace

QCoro::Task<void> SyncManager::initialize()
{
    co_return;
}

QCoro::Task<bool> SyncManager::hasPendingSync()
{
    const std::optional<QString> v = co_await secureStorage().read(PrefKeys::pendingBackgroundSync);
    // Any other stored text, or none, reads as no pending request.
    co_return v == QStringLiteral("true");
}

QCoro::Task<void> SyncManager::clearPendingSync()
{
    co_await secureStorage().remove(PrefKeys::pendingBackgroundSync);
}

QCoro::Task<bool> SyncManager::handleBackgroundTask(QString taskName)
{
    logLine(QStringLiteral("[SyncManager] Background task: ") + taskName);
    if (taskName == weeklySyncTask)
        co_await secureStorage().write(PrefKeys::pendingBackgroundSync, QStringLiteral("true"));
    co_return true;
}

QCoro::Task<void> SyncManager::syncIfNeeded(ProviderContainer &container)
{
    try {
        auto &auth = container.read(authStateProvider);
        auto &enabled = container.read(cloudSyncEnabledProvider);
        auto &lastSync = container.read(lastSyncProvider);
        QPointer<NotifierBase> alive(&auth);
        // Deciding on defaults (signed out, sync off, no last sync) at the first frame would skip or
        // force a sync for no reason; wait for the real values, within a limit.
        const auto ready
            = [&auth, &enabled, &lastSync] { return !auth.isLoading() && enabled.isLoaded() && lastSync.isLoaded(); };
        if (!ready()) {
            // Woken by the restore (auth's change) and by each stored value's load, or by the limit.
            auto waiting = std::make_shared<QPromise<void>>();
            waiting->start();
            QFuture<void> valuesRead = waiting->future();
            // Owns every connection and the timer. When it goes out of scope after the wait, later
            // signals and the timeout no longer reach the promise.
            auto ctx = std::make_unique<QObject>();
            const auto check = [waiting, ready] {
                if (ready() && !done(*waiting))
                    waiting->finish();
            };
            QObject::connect(&auth, &NotifierBase::changed, ctx.get(), check);
            QObject::connect(&enabled, &NotifierBase::loaded, ctx.get(), check);
            QObject::connect(&lastSync, &NotifierBase::loaded, ctx.get(), check);
            QTimer::singleShot(waitLimitMs, ctx.get(), [waiting] {
                if (!done(*waiting))
                    waiting->finish();
            });
            co_await valuesRead;
        }
        if (!alive)
            co_return;
        if (!container.read(isSignedInProvider).state() || !enabled.state())
            co_return;
        const bool pending = co_await hasPendingSync();
        if (!alive)
            co_return;
        const std::optional<DateTime> last = lastSync.state();
        // Example: a last sync 24 h 59 min ago gives 24 whole hours, so it is not due; 25 h gives
        // 25, so it is due. A pending request, or no last sync at all, makes it due at once.
        bool due = pending || !last;
        if (!due) {
            const qint64 hours = (Clock::nowUs() - last->toEpochUs()) / (3600LL * 1000000LL);
            due = hours > 24;
        }
        if (!due)
            co_return;
        logLine(QStringLiteral("[SyncManager] Auto-sync triggered"));
        SyncCoordinator::Request request;
        // Uploads only the user's chosen language versions.
        request.allowedLangs = container.read(syncLanguagesProvider).state();
        const SyncCoordinator::Outcome outcome = co_await container.read(syncCoordinatorProvider).sync(request);
        if (!alive)
            co_return;
        if (const std::optional<QString> why = SyncOutcomeText::nothingUploaded(outcome))
            logLine(QStringLiteral("[SyncManager] ") + *why);
        if (const std::optional<QString> left = SyncOutcomeText::notUploaded(outcome))
            logLine(QStringLiteral("[SyncManager] ") + *left);
        // A refused upload ends in error like any failure: the card says why (as Sync Now's snack does),
        // the last-sync time stays, and the sync is due again.
        if (const std::optional<QString> why = SyncOutcomeText::failureReason(outcome)) {
            logLine(QStringLiteral("[SyncManager] Auto-sync failed: ") + *why);
            co_return;
        }
        // Reached only when no failure reason was found, so a failed run keeps the pending flag
        // and is retried next time.
        co_await clearPendingSync();
        if (!alive)
            co_return;
        // Started without waiting, so the version check does not hold up the log line and the
        // return.
        unawaited(container.read(forceUpdateRequiredProvider).check());
        logLine(QStringLiteral("[SyncManager] Auto-sync complete"));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[SyncManager] Auto-sync failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace norvel
