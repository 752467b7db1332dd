#pragma once

#include <QString>

#include <optional>

namespace norvel {

// Stored by name in notes and settings; the order is part of the stored form's meaning.
enum class TranscriptionMode { speechToText, whisper, gemini };

QString transcriptionModeName(TranscriptionMode mode);
// Exact value name only; anything else is none.
std::optional<TranscriptionMode> transcriptionModeFromName(const QString &name);

} // namespace norvel
