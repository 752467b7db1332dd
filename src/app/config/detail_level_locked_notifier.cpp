/*
 * Stores the detail-level lock, which starts at true, as the exact text "true" or "false" and
 * parses it back strictly.
 */
#include "config/detail_level_locked_notifier.h"

#include "core/utils/preference_keys.h"

namespace norvel {

namespace {

std::optional<bool> parseFlag(const QString &stored)
{
    // Only these two spellings parse; other stored text, such as "1" or "True", gives nullopt.
    if (stored == QLatin1String("true"))
        return true;
    if (stored == QLatin1String("false"))
        return false;
    return std::nullopt;
}

} // namespace

DetailLevelLockedNotifier::DetailLevelLockedNotifier()
    : StoredSettingNotifier(true, PrefKeys::detailLevelLocked, Parser(&parseFlag))
{ }

QCoro::Task<void> DetailLevelLockedNotifier::set(bool locked)
{
    return publishAndStore(locked, locked ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace norvel
