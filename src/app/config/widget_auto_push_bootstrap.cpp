#include "config/widget_auto_push_bootstrap.h"

#include "config/admin_notice_providers.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/utils/log.h"
#include "core/utils/platform_channels.h"
#include "core/utils/unawaited.h"
#include "services/home_widget_service.h"

#include <QPointer>

namespace norvel {

WidgetAutoPushBootstrap::WidgetAutoPushBootstrap(ProviderContainer &container) : m_container(container)
{
    // The first banner notice, in the UI language: pushed now, then whenever the list or the language
    // changes. An empty list clears the fields.
    connect(&container.read(adminNoticeBannerListProvider), &NotifierBase::changed, this,
            &WidgetAutoPushBootstrap::push);
    connect(&container.read(appLocaleProvider), &NotifierBase::changed, this, &WidgetAutoPushBootstrap::push);
    push();
}

void WidgetAutoPushBootstrap::push()
{
    Fields next{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("info")};
    const QList<AdminNotice> &notices = m_container.read(adminNoticeBannerListProvider).state();
    if (!notices.isEmpty()) {
        const AdminNotice &first = notices.first();
        const QString lang = m_container.read(appLocaleProvider).state();
        next = {first.id, first.titleFor(lang), first.bodyFor(lang), adminNoticeSeverityName(first.severity)};
    }
    m_next = std::move(next);
    if (!m_pushing)
        unawaited(drain());
}

QCoro::Task<void> WidgetAutoPushBootstrap::drain()
{
    // One push at a time, the latest fields last: two pushes writing key by key side by side could leave
    // the title of one notice beside the body of another.
    QPointer<WidgetAutoPushBootstrap> self(this);
    m_pushing = true;
    while (self && m_next) {
        Fields f = *std::exchange(m_next, std::nullopt);
        // Nobody waits for a push: its failure ends here.
        try {
            auto task = HomeWidgetService::instance().updateNoticeData(std::move(f.id), std::move(f.title),
                                                                       std::move(f.body), std::move(f.severity));
            co_await std::move(task);
        } catch (const PlatformServiceMissingException &) {
            // This host has no widget store: every push ends here, expected and not worth a line.
        } catch (...) {
            logCaught(QStringLiteral("[HomeWidget] notice push failed: "));
        }
    }
    if (self)
        m_pushing = false;
}

} // namespace norvel
