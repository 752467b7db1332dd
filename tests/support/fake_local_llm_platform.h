#pragma once

#include "core/utils/platform_channels.h"
#include "services/local_llm_platform.h"

#include <functional>

namespace norvel::test {

// The platform's engine probe as a test scripts it; without a script the host has no such plug-in.
class FakeLocalLLMPlatform : public LocalLLMPlatform
{
public:
    std::function<QCoro::Task<QVariant>()> onProbe;
    int calls = 0;

    QCoro::Task<QVariant> probe() override
    {
        ++calls;
        if (!onProbe)
            throw MissingPluginException(QString::fromLatin1(channels::localLlm), QStringLiteral("probe"));
        auto answer = onProbe();
        co_return co_await std::move(answer);
    }
};

} // namespace norvel::test
