#pragma once

#include "core/utils/notifier.h"
#include "services/admin_notice.h"

#include <QList>
#include <QPointer>

namespace norvel {

class AdminNoticeDismissedNotifier;
class ProviderContainer;

// The notices the banner shows: of the history, in its order, the active ones not dismissed here. Empty
// while the history loads or has failed. Follows the dismissed ids across the wipe's rebuild.
class AdminNoticeBannerListNotifier final : public Notifier<QList<AdminNotice>>
{
public:
    explicit AdminNoticeBannerListNotifier(ProviderContainer &container);

private:
    void followDismissed();
    void recompute();

    ProviderContainer &m_container;
    QPointer<AdminNoticeDismissedNotifier> m_dismissed;
};

} // namespace norvel
