#include "config/widget_auto_push_bootstrap.h"

#include "core/l10n/app_locale_notifier.h"
#include "core/utils/unawaited.h"
#include "services/home_widget_service.h"

namespace norvel {

WidgetAutoPushBootstrap::WidgetAutoPushBootstrap(ProviderContainer &container)
{
    // Admin notices are not fetched on this build: the banner list is empty, so the push clears the fields.
    // A new UI language pushes again (the texts of a notice follow the language).
    connect(&container.read(appLocaleProvider), &NotifierBase::changed, this, &WidgetAutoPushBootstrap::push);
    push();
}

void WidgetAutoPushBootstrap::push()
{
    unawaited(pushDetached());
}

QCoro::Task<void> WidgetAutoPushBootstrap::pushDetached()
{
    // Nobody waits for the push or handles its failure (there is no widget store on this host).
    try {
        co_await HomeWidgetService::instance().updateNoticeData(std::nullopt, std::nullopt, std::nullopt,
                                                                QStringLiteral("info"));
    } catch (...) { }
}

} // namespace norvel
