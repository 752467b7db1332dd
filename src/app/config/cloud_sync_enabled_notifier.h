#pragma once

#include "core/utils/stored_setting_notifier.h"

namespace norvel {

// Whether cloud sync is on; false until the stored "true" has been read.
class CloudSyncEnabledNotifier final : public StoredSettingNotifier<bool>
{
public:
    CloudSyncEnabledNotifier();
    [[nodiscard]] QCoro::Task<void> toggle();
    // Turns sync on (after a sign-in on the More tab).
    [[nodiscard]] QCoro::Task<void> set();
};

} // namespace norvel
