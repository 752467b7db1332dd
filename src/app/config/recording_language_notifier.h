/*
 * Declares the stored setting for the language recordings are made in, and its provider. set
 * publishes a new language and stores it by id, through the language file's id lookup used when
 * loading.
 */
#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/recording_language.h"
#include "core/utils/stored_setting_notifier.h"

namespace norvel {

class RecordingLanguageNotifier final : public StoredSettingNotifier<RecordingLanguage>
{
public:
    RecordingLanguageNotifier();
    [[nodiscard]] QCoro::Task<void> set(RecordingLanguage language);
};

inline const Provider<RecordingLanguageNotifier> recordingLanguageProvider{
    "recordingLanguageProvider", [](ProviderContainer &) { return std::make_shared<RecordingLanguageNotifier>(); }};

} // namespace norvel
