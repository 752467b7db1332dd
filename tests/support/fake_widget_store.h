#pragma once

#include "core/utils/platform_channels.h"
#include "services/home_widget_service.h"

#include <QStringList>

namespace norvel::test {

// A home-screen widget store on the widget channel for as long as it lives; records "key=value" for
// each saved value and the method name of every other call.
class FakeWidgetStore
{
public:
    FakeWidgetStore()
    {
        PlatformChannels::instance().registerHandler(
            HomeWidgetService::channel(), [this](const QString &method, const QVariant &args) -> QCoro::Task<QVariant> {
                const QVariantMap m = args.toMap();
                calls << (method == QLatin1String("saveWidgetData") ? m.value(QStringLiteral("id")).toString() + '='
                                  + m.value(QStringLiteral("data")).toString()
                                                                    : method);
                co_return QVariant(true);
            });
    }
    ~FakeWidgetStore() { PlatformChannels::instance().unregisterHandler(HomeWidgetService::channel()); }
    FakeWidgetStore(const FakeWidgetStore &) = delete;
    FakeWidgetStore &operator=(const FakeWidgetStore &) = delete;

    QStringList calls;
};

} // namespace norvel::test
