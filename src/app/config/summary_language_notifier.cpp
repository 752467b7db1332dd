/*
 * Keeps the summary language choice. A stored empty text reads as no choice, and a missing or
 * empty choice is removed from storage while the given value is still published.
 */
#include "config/summary_language_notifier.h"

#include "core/utils/preference_keys.h"

namespace norvel {

namespace {

// An outer none means nothing usable was stored; an accepted value always holds a name.
std::optional<std::optional<QString>> parseName(const QString &stored)
{
    if (stored.isEmpty())
        return std::nullopt;
    return std::optional<QString>(stored);
}

} // namespace

SummaryLanguageNotifier::SummaryLanguageNotifier()
    : StoredSettingNotifier(std::nullopt, PrefKeys::summaryLanguage, Parser(&parseName))
{ }

QCoro::Task<void> SummaryLanguageNotifier::set(std::optional<QString> name)
{
    std::optional<QString> stored;
    if (name && !name->isEmpty())
        stored = *name;
    return publishAndStore(std::move(name), std::move(stored));
}

} // namespace norvel
