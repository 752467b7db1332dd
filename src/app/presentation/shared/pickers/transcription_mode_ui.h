#pragma once

#include <QString>

#include <optional>

namespace norvel {

// Labels for the mode a transcript was made in, as a note stores it ("speechToText", "whisper", "gemini").
class TranscriptionModeUi
{
public:
    // The translated label in the current UI language; the empty text for any other name or none.
    static QString labelFor(const std::optional<QString> &modeName);
    // True for the three mode names, otherwise the fallback.
    static bool hasSourceInfo(bool fallback, const std::optional<QString> &modeName);
};

} // namespace norvel
