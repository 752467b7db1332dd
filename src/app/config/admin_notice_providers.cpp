/*
 * Dismisses a notice through the dismissed-ids notifier and logs the outcome; a std::exception
 * thrown while adding is caught and logged, not rethrown.
 */
#include "config/admin_notice_providers.h"

#include "core/utils/log.h"

namespace norvel {

QCoro::Task<void> dismissAdminNotice(ProviderContainer &container, QString id)
{
    try {
        auto adding = container.read(adminNoticeDismissedIdsProvider).add(id);
        co_await std::move(adding);
        logLine(QStringLiteral("[AdminNotice] Dismissed ") + id);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[AdminNotice] dismiss failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace norvel
