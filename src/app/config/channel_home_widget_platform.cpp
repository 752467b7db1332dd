/*
 * Passes home widget requests to the platform over the home widget channel: each method packs its
 * arguments into a map and awaits the channel's invoke under a method name.
 */
#include "config/channel_home_widget_platform.h"

#include "core/utils/platform_channels.h"

#include <QVariantMap>

namespace norvel {

QCoro::Task<void> ChannelHomeWidgetPlatform::saveWidgetData(QString id, QVariant data)
{
    QVariantMap args;
    args.insert(QStringLiteral("id"), id);
    args.insert(QStringLiteral("data"), data);
    co_await m_channels.invoke(QString::fromLatin1(channels::homeWidget), QStringLiteral("saveWidgetData"), args);
}

QCoro::Task<void> ChannelHomeWidgetPlatform::updateWidget()
{
    QVariantMap args;
    // Both platform names go in every call, one per platform.
    args.insert(QStringLiteral("iOSName"), QStringLiteral("NorvelWidget"));
    args.insert(QStringLiteral("androidName"), QStringLiteral("NorvelWidgetProvider"));
    co_await m_channels.invoke(QString::fromLatin1(channels::homeWidget), QStringLiteral("updateWidget"), args);
}

} // namespace norvel
