/*
 * Loads and stores the transcription mode. A custom loader chooses whisper when nothing is stored
 * and cloud AI consent is absent. It also rewrites a stored speechToText value to whisper.
 */
#include "config/transcription_mode_notifier.h"

#include "core/utils/log.h"
#include "core/utils/preference_keys.h"

namespace norvel {

TranscriptionModeNotifier::TranscriptionModeNotifier()
    : StoredSettingNotifier(TranscriptionMode::gemini, PrefKeys::transcriptionMode,
                            Loader(&TranscriptionModeNotifier::load))
{ }

QCoro::Task<std::optional<TranscriptionMode>> TranscriptionModeNotifier::load(QString key)
{
    const auto stored = co_await secureStorage().read(key);
    if (!stored) {
        const auto consent = co_await secureStorage().read(PrefKeys::cloudAiConsent);
        // Consent counts only when the stored text is exactly "true"; a missing value or any other
        // text gives whisper, the on-device engine.
        if (consent != QStringLiteral("true"))
            co_return TranscriptionMode::whisper;
        // nullopt: no value was loaded, and the base handles the result.
        co_return std::nullopt;
    }
    const auto mode = transcriptionModeFromName(*stored);
    if (mode == TranscriptionMode::speechToText) {
        // Live speech recognition is not offered in this release.
        logLine(QStringLiteral("[Capture] Migrating stored speechToText → whisper (Live STT deferred this release)"));
        // The rewrite makes the migration happen once; later loads read whisper directly.
        co_await secureStorage().write(key, transcriptionModeName(TranscriptionMode::whisper));
        co_return TranscriptionMode::whisper;
    }
    co_return mode;
}

QCoro::Task<void> TranscriptionModeNotifier::set(TranscriptionMode mode)
{
    return publishAndStore(mode, transcriptionModeName(mode));
}

} // namespace norvel
