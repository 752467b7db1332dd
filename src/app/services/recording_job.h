#pragma once

#include "core/utils/transcription_mode.h"
#include "services/background_job.h"

#include <algorithm>
#include <optional>

namespace norvel {

// Turns a finished recording into a note: transcript by mode, AI summary, compression.
class RecordingJob final : public BackgroundJob
{
public:
    RecordingJob(QString noteId, std::optional<QString> audioPath, TranscriptionMode mode, QString languageName,
                 QString languageCode, QString liveTranscript, int durationSeconds)
        : BackgroundJob(std::move(noteId)), audioPath(std::move(audioPath)), mode(mode),
          languageName(std::move(languageName)), languageCode(std::move(languageCode)),
          liveTranscript(std::move(liveTranscript)), durationSeconds(durationSeconds)
    {}

    JobType type() const override { return JobType::recording; }
    // Three times the recording, within 5 and 45 minutes; an unknown length counts as 10 minutes.
    int watchdogSeconds() const override { return std::clamp(3 * effectiveDuration(), 300, 2700); }
    QString queuedText() const override { return QStringLiteral("Transcribing + AI"); }

    // The recorded seconds, or 600 when none were recorded (a recovered recording).
    int effectiveDuration() const { return durationSeconds > 0 ? durationSeconds : 600; }

    std::optional<QString> audioPath; // none in live speech mode
    TranscriptionMode mode;
    QString languageName; // display name, for the AI service
    QString languageCode; // short code, empty for automatic detection
    QString liveTranscript;
    int durationSeconds = 0;
};

} // namespace norvel
