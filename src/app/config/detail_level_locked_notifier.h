#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/stored_setting_notifier.h"

namespace norvel {

// True: new recordings are summarised at the default detail level; false: at the full level.
class DetailLevelLockedNotifier final : public StoredSettingNotifier<bool>
{
public:
    DetailLevelLockedNotifier();
    [[nodiscard]] QCoro::Task<void> set(bool locked);
};

inline const Provider<DetailLevelLockedNotifier> detailLevelLockedProvider{
    "detailLevelLockedProvider", [](ProviderContainer &) { return std::make_shared<DetailLevelLockedNotifier>(); }};

} // namespace norvel
