#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/stored_setting_notifier.h"

namespace norvel {

// English display name of the language AI summaries are written in; none follows the recording language.
class SummaryLanguageNotifier final : public StoredSettingNotifier<std::optional<QString>>
{
public:
    SummaryLanguageNotifier();
    // Publishes the value as given; none or an empty text removes the stored choice.
    [[nodiscard]] QCoro::Task<void> set(std::optional<QString> name);
};

inline const Provider<SummaryLanguageNotifier> summaryLanguageProvider{
    "summaryLanguageProvider", [](ProviderContainer &) { return std::make_shared<SummaryLanguageNotifier>(); }};

} // namespace norvel
