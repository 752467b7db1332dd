#include "config/last_sync_notifier.h"

#include "core/utils/preference_keys.h"

namespace norvel {

LastSyncNotifier::LastSyncNotifier()
    : StoredSettingNotifier<std::optional<DateTime>>(
        std::nullopt, PrefKeys::lastSyncTimestamp,
        Parser([](const QString &s) -> std::optional<std::optional<DateTime>> {
            const std::optional<DateTime> t = DateTime::parse(s);
            return t ? std::optional<std::optional<DateTime>>(t) : std::nullopt;
        }))
{ }

QCoro::Task<void> LastSyncNotifier::update(DateTime time)
{
    // With its zone: a stamp stored as a bare wall-clock reading would move with the device's zone.
    return publishAndStore(time, time.toIsoStringWithOffset());
}

} // namespace norvel
