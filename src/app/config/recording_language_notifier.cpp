/*
 * Persists the recording language by its id. A stored id is looked up among the known languages
 * and an unknown one gives no value; the default is the first listed language.
 */
#include "config/recording_language_notifier.h"

#include "core/utils/preference_keys.h"

namespace norvel {

namespace {

std::optional<RecordingLanguage> parseId(const QString &stored)
{
    if (const auto *l = recordingLanguageById(stored))
        return *l;
    return std::nullopt;
}

} // namespace

RecordingLanguageNotifier::RecordingLanguageNotifier()
    : StoredSettingNotifier(recordingLanguages().first(), PrefKeys::recordingLanguage, Parser(&parseId))
{ }

QCoro::Task<void> RecordingLanguageNotifier::set(RecordingLanguage language)
{
    // The id is copied before the language is moved, since the order in which the two arguments
    // are evaluated is unspecified.
    const QString id = language.id;
    return publishAndStore(std::move(language), id);
}

} // namespace norvel
