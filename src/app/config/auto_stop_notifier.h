#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/stored_setting_notifier.h"

namespace norvel {

// Seconds after which a recording stops by itself. Only positive limits are taken: a zero or negative
// one would end every recording at once.
class AutoStopNotifier final : public StoredSettingNotifier<int>
{
public:
    static constexpr int defaultSeconds = 900;

    AutoStopNotifier();
    // A limit that is not positive is ignored entirely.
    [[nodiscard]] QCoro::Task<void> set(int seconds);
};

inline const Provider<AutoStopNotifier> autoStopProvider{
    "autoStopProvider", [](ProviderContainer &) { return std::make_shared<AutoStopNotifier>(); }};

} // namespace norvel
