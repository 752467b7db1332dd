/*
 * Declares the dismissed-nudge setting and the provider that builds it for the container.
 */
#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/stored_setting_notifier.h"

namespace norvel {

// The cloud-AI suggestion card was dismissed for good.
class CloudAiNudgeDismissedNotifier final : public StoredSettingNotifier<bool>
{
public:
    CloudAiNudgeDismissedNotifier();
    // Publishes true and stores "true"; the class adds no way to clear it.
    [[nodiscard]] QCoro::Task<void> dismiss();
};

inline const Provider<CloudAiNudgeDismissedNotifier> cloudAiNudgeDismissedProvider{
    "cloudAiNudgeDismissedProvider",
    [](ProviderContainer &) { return std::make_shared<CloudAiNudgeDismissedNotifier>(); }};

} // namespace norvel
