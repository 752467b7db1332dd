#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/stored_setting_notifier.h"
#include "core/utils/transcription_mode.h"

namespace norvel {

// Without a stored mode, the cloud AI is the default only when the user has consented to it.
class TranscriptionModeNotifier final : public StoredSettingNotifier<TranscriptionMode>
{
public:
    TranscriptionModeNotifier();
    [[nodiscard]] QCoro::Task<void> set(TranscriptionMode mode);

private:
    [[nodiscard]] static QCoro::Task<std::optional<TranscriptionMode>> load(QString key);
};

inline const Provider<TranscriptionModeNotifier> transcriptionModeProvider{
    "transcriptionModeProvider", [](ProviderContainer &) { return std::make_shared<TranscriptionModeNotifier>(); }};

} // namespace norvel
