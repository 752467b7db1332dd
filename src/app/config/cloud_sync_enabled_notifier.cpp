/*
 * Keeps the cloud sync switch as a stored bool that starts false and is written as the text "true"
 * or "false".
 */
#include "config/cloud_sync_enabled_notifier.h"

#include "core/utils/preference_keys.h"

namespace norvel {

CloudSyncEnabledNotifier::CloudSyncEnabledNotifier()
    : StoredSettingNotifier<bool>(false, PrefKeys::cloudSyncEnabled,
                                  Parser([](const QString &s) -> std::optional<bool> {
                                      // Only "true" parses, so a stored "false" or any other text
                                      // yields nothing.
                                      return s == QStringLiteral("true") ? std::optional<bool>(true) : std::nullopt;
                                  }))
{ }

QCoro::Task<void> CloudSyncEnabledNotifier::toggle()
{
    // Flips the published state: for example, false gives next true, which is stored as "true".
    const bool next = !state();
    return publishAndStore(next, next ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<void> CloudSyncEnabledNotifier::set()
{
    return publishAndStore(true, QStringLiteral("true"));
}

} // namespace norvel
