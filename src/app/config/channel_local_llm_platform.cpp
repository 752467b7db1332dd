/*
 * Asks the local LLM channel to probe and returns its answer as a QVariant, unchanged.
 */
#include "config/channel_local_llm_platform.h"

#include "core/utils/platform_channels.h"

namespace norvel {

QCoro::Task<QVariant> ChannelLocalLLMPlatform::probe()
{
    co_return co_await m_channels.invoke(QString::fromLatin1(channels::localLlm), QStringLiteral("probe"), QVariant());
}

} // namespace norvel
