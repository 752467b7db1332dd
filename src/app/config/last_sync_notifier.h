#pragma once

#include "core/utils/date_time.h"
#include "core/utils/stored_setting_notifier.h"

#include <optional>

namespace norvel {

// The time of the last successful sync; none until the stored value has been read. A time set by
// update() before that read has finished stays.
class LastSyncNotifier final : public StoredSettingNotifier<std::optional<DateTime>>
{
public:
    LastSyncNotifier();
    [[nodiscard]] QCoro::Task<void> update(DateTime time);
};

} // namespace norvel
