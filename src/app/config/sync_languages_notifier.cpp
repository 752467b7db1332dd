/*
 * Keeps the ordered list of languages that sync uploads, defaulting to the source marker alone;
 * both the parser and set drop repeats, keeping the first place.
 */
#include "config/sync_languages_notifier.h"

#include "core/utils/preference_keys.h"

namespace norvel {

namespace {

QStringList unique(const QStringList &codes)
{
    QStringList out;
    for (const auto &c : codes) {
        if (!out.contains(c))
            out.append(c);
    }
    return out;
}

// Example: "en,,fr,en" splits to en, fr, en and dedups to en, fr. Text with no non-empty part
// gives none.
std::optional<QStringList> parseCodes(const QString &stored)
{
    // Parts are not trimmed: a blank belongs to the code.
    const QStringList codes = unique(stored.split(QLatin1Char(','), Qt::SkipEmptyParts));
    if (codes.isEmpty())
        return std::nullopt;
    return codes;
}

} // namespace

SyncLanguagesNotifier::SyncLanguagesNotifier()
    : StoredSettingNotifier(QStringList{source}, PrefKeys::syncLanguages, Parser(&parseCodes))
{ }

QCoro::Task<void> SyncLanguagesNotifier::set(QStringList languages)
{
    QStringList copy = unique(languages);
    const QString joined = copy.join(QLatin1Char(','));
    return publishAndStore(std::move(copy), joined);
}

} // namespace norvel
