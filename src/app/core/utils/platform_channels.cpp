/*
 * Keeps one process-wide table from channel name to an asynchronous handler. invoke looks the
 * channel up and awaits that handler's task, throwing MissingPluginException when nothing is
 * registered.
 */
#include "core/utils/platform_channels.h"

namespace norvel {

PlatformChannels &PlatformChannels::instance()
{
    static PlatformChannels channels;
    return channels;
}

void PlatformChannels::registerHandler(const QString &channel, Handler handler)
{
    // insert replaces any handler already registered on the same channel.
    m_handlers.insert(channel, std::move(handler));
}

void PlatformChannels::unregisterHandler(const QString &channel)
{
    m_handlers.remove(channel);
}

bool PlatformChannels::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

QCoro::Task<QVariant> PlatformChannels::invoke(QString channel, QString method, QVariant args)
{
    auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd())
        throw MissingPluginException(channel, method);
    // The handler is copied into the coroutine frame, so unregistering or replacing the channel
    // during the await does not destroy the running function.
    Handler handler = it.value();
    co_return co_await handler(method, args);
}

} // namespace norvel
