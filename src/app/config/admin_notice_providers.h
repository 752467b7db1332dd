#pragma once

#include "config/admin_notice_banner_list_notifier.h"
#include "config/admin_notice_dismissed_notifier.h"
#include "config/cloud_providers.h"
#include "core/utils/provider_container.h"
#include "services/admin_notice_service.h"
#include "services/polling_query.h"

#include <QCoro/QCoroTask>

namespace norvel {

// The live notice history: polled every 60 s and when the program becomes active.
using AdminNoticeHistory = PollingQuery<QList<AdminNotice>>;

inline const Provider<AdminNoticeService> adminNoticeServiceProvider{
    "adminNoticeServiceProvider",
    [](ProviderContainer &c) { return std::make_shared<AdminNoticeService>(c.read(documentStoreProvider)); }};

inline const Provider<AdminNoticeHistory> adminNoticeHistoryProvider{
    "adminNoticeHistoryProvider", [](ProviderContainer &c) {
        AdminNoticeService *service = &c.read(adminNoticeServiceProvider);
        // Offline at start, the notifications screen says after a while that it could not load them (one
        // refused request keeps it loading), and shows them once a later poll gets through.
        return std::make_shared<AdminNoticeHistory>(
            [service] { return service->fetchHistory(); }, QStringLiteral("[AdminNotice] "),
            AdminNoticeHistory::defaultIntervalMs, PollingPolicy{.reportsUnreachableAtFirst = true});
    }};

inline const Provider<AdminNoticeDismissedNotifier> adminNoticeDismissedIdsProvider{
    "adminNoticeDismissedIdsProvider",
    [](ProviderContainer &) { return std::make_shared<AdminNoticeDismissedNotifier>(); }};

inline const Provider<AdminNoticeBannerListNotifier> adminNoticeBannerListProvider{
    "adminNoticeBannerListProvider",
    [](ProviderContainer &c) { return std::make_shared<AdminNoticeBannerListNotifier>(c); }};

// Remembers the notice as dismissed on this device; never fails (a failure is logged).
[[nodiscard]] QCoro::Task<void> dismissAdminNotice(ProviderContainer &container, QString id);

} // namespace norvel
