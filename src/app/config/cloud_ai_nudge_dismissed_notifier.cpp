/*
 * Holds whether the cloud-AI suggestion was dismissed; it starts false and is stored under its
 * preference key.
 */
#include "config/cloud_ai_nudge_dismissed_notifier.h"

#include "core/utils/preference_keys.h"

namespace norvel {

namespace {

std::optional<bool> parseTrue(const QString &stored)
{
    // Only "true" parses; any other stored text yields nothing.
    if (stored == QLatin1String("true"))
        return true;
    return std::nullopt;
}

} // namespace

CloudAiNudgeDismissedNotifier::CloudAiNudgeDismissedNotifier()
    : StoredSettingNotifier(false, PrefKeys::cloudAiNudgeDismissed, Parser(&parseTrue))
{ }

QCoro::Task<void> CloudAiNudgeDismissedNotifier::dismiss()
{
    return publishAndStore(true, QStringLiteral("true"));
}

} // namespace norvel
