/*
 * Stores the auto-stop limit in seconds, with a default of 900, and accepts only positive whole
 * numbers, both from the stored text and through set.
 */
#include "config/auto_stop_notifier.h"

#include "core/utils/preference_keys.h"

namespace norvel {

namespace {

std::optional<int> parsePositive(const QString &stored)
{
    bool ok = false;
    const int v = stored.toInt(&ok);
    // Text that is not an integer, such as "abc", is rejected, and so are values like "0" or "-5".
    if (!ok || v <= 0)
        return std::nullopt;
    return v;
}

} // namespace

AutoStopNotifier::AutoStopNotifier()
    : StoredSettingNotifier(defaultSeconds, PrefKeys::autoStopSeconds, Parser(&parsePositive))
{ }

QCoro::Task<void> AutoStopNotifier::set(int seconds)
{
    if (seconds <= 0)
        co_return;
    co_await publishAndStore(seconds, QString::number(seconds));
}

} // namespace norvel
