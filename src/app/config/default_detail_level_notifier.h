#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/stored_setting_notifier.h"

namespace norvel {

// Summary detail level for new recordings: 0 essential, 1 standard, 2 full.
class DefaultDetailLevelNotifier final : public StoredSettingNotifier<int>
{
public:
    DefaultDetailLevelNotifier();
    // Levels outside 0..2 are ignored entirely.
    [[nodiscard]] QCoro::Task<void> set(int level);
};

inline const Provider<DefaultDetailLevelNotifier> defaultDetailLevelProvider{
    "defaultDetailLevelProvider", [](ProviderContainer &) { return std::make_shared<DefaultDetailLevelNotifier>(); }};

} // namespace norvel
