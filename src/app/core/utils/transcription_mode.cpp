/*
 * Converts transcription modes to their stored names and back.
 */
#include "core/utils/transcription_mode.h"

namespace norvel {

QString transcriptionModeName(TranscriptionMode mode)
{
    switch (mode) {
    case TranscriptionMode::speechToText:
        return QStringLiteral("speechToText");
    case TranscriptionMode::whisper:
        return QStringLiteral("whisper");
    case TranscriptionMode::gemini:
        return QStringLiteral("gemini");
    }
    // Reached only for a value outside the three enumerators, which answers gemini's name.
    return QStringLiteral("gemini");
}

std::optional<TranscriptionMode> transcriptionModeFromName(const QString &name)
{
    // Going through transcriptionModeName keeps one spelling per mode; the match is exact and
    // case-sensitive.
    for (auto m : {TranscriptionMode::speechToText, TranscriptionMode::whisper, TranscriptionMode::gemini}) {
        if (transcriptionModeName(m) == name)
            return m;
    }
    return std::nullopt;
}

} // namespace norvel
