#pragma once

#include "services/home_widget_platform.h"

namespace norvel {

class PlatformChannels;

// The widget store on the home widget channel.
class ChannelHomeWidgetPlatform : public HomeWidgetPlatform
{
public:
    explicit ChannelHomeWidgetPlatform(PlatformChannels &channels) : m_channels(channels) { }

    [[nodiscard]] QCoro::Task<void> saveWidgetData(QString id, QVariant data) override;
    [[nodiscard]] QCoro::Task<void> updateWidget() override;

private:
    PlatformChannels &m_channels;
};

} // namespace norvel
