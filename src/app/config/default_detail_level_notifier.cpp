/*
 * Keeps the default summary detail level as a stored setting that starts at 1. Stored text parses
 * only when it is an integer from 0 to 2, and anything else is rejected.
 */
#include "config/default_detail_level_notifier.h"

#include "core/utils/preference_keys.h"

namespace norvel {

namespace {

std::optional<int> parseLevel(const QString &stored)
{
    bool ok = false;
    const int v = stored.toInt(&ok);
    if (!ok || v < 0 || v > 2)
        return std::nullopt;
    return v;
}

} // namespace

DefaultDetailLevelNotifier::DefaultDetailLevelNotifier()
    : StoredSettingNotifier(1, PrefKeys::defaultDetailLevel, Parser(&parseLevel))
{ }

QCoro::Task<void> DefaultDetailLevelNotifier::set(int level)
{
    // An out-of-range level returns without publishing or storing, so whatever is stored always
    // parses back.
    if (level < 0 || level > 2)
        co_return;
    co_await publishAndStore(level, QString::number(level));
}

} // namespace norvel
