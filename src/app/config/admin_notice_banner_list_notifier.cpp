/*
 * Builds the banner's notice list by filtering the polled history against the dismissed ids, and
 * recomputes whenever either one changes. The dismissed notifier is held through a QPointer and
 * found again after it is destroyed, so a rebuild of that provider keeps the filter working.
 */
#include "config/admin_notice_banner_list_notifier.h"

#include "config/admin_notice_providers.h"

#include <QTimer>

namespace norvel {

AdminNoticeBannerListNotifier::AdminNoticeBannerListNotifier(ProviderContainer &container) : m_container(container)
{
    AdminNoticeHistory &history = container.read(adminNoticeHistoryProvider);
    connect(&history, &NotifierBase::changed, this, &AdminNoticeBannerListNotifier::recompute);
    followDismissed();
}

void AdminNoticeBannerListNotifier::followDismissed()
{
    AdminNoticeDismissedNotifier &dismissed = m_container.read(adminNoticeDismissedIdsProvider);
    m_dismissed = &dismissed;
    connect(&dismissed, &NotifierBase::changed, this, &AdminNoticeBannerListNotifier::recompute);
    // The pointer is cleared first, so a recompute before reattaching shows every active notice
    // and never reads a destroyed set.
    connect(&dismissed, &QObject::destroyed, this, [this] {
        m_dismissed = nullptr;
        // Not from inside the container's invalidation: attach to the new set on the next turn.
        QTimer::singleShot(0, this, [this] { followDismissed(); });
    });
    recompute();
}

void AdminNoticeBannerListNotifier::recompute()
{
    QList<AdminNotice> out;
    const QList<AdminNotice> *history = m_container.read(adminNoticeHistoryProvider).state().valueOrNull();
    if (history) {
        for (const AdminNotice &n : *history)
            if (n.status == QLatin1String("active") && !(m_dismissed && m_dismissed->contains(n.id)))
                out.append(n);
    }
    setState(std::move(out));
}

} // namespace norvel
