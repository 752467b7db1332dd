#pragma once

#include "services/local_llm_platform.h"

namespace norvel {

class PlatformChannels;

// The on-device engine probe on the local LLM channel.
class ChannelLocalLLMPlatform : public LocalLLMPlatform
{
public:
    explicit ChannelLocalLLMPlatform(PlatformChannels &channels) : m_channels(channels) { }

    [[nodiscard]] QCoro::Task<QVariant> probe() override;

private:
    PlatformChannels &m_channels;
};

} // namespace norvel
