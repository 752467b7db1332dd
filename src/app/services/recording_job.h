#pragma once

#include "core/utils/transcription_mode.h"
#include "services/background_job.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

namespace norvel {

class JobRun;
class JobServices;

// Turns a finished recording into a note: transcript by mode, AI summary, compression.
class RecordingJob final : public BackgroundJob
{
public:
    RecordingJob(QString noteId, std::optional<QString> audioPath, TranscriptionMode mode, QString languageName,
                 QString languageCode, QString liveTranscript, int durationSeconds)
        : BackgroundJob(std::move(noteId)),
          audioPath(std::move(audioPath)),
          mode(mode),
          languageName(std::move(languageName)),
          languageCode(std::move(languageCode)),
          liveTranscript(std::move(liveTranscript)),
          durationSeconds(durationSeconds)
    { }

    JobType type() const override { return JobType::recording; }
    // Three times the recording, within 5 and 45 minutes; an unknown length counts as 10 minutes.
    int watchdogSeconds() const override { return std::clamp(3 * effectiveDuration(), 300, 2700); }
    QString queuedText() const override { return QStringLiteral("Transcribing + AI"); }

    // The recorded seconds, or 600 when none were recorded (a recovered recording).
    int effectiveDuration() const { return durationSeconds > 0 ? durationSeconds : 600; }

    [[nodiscard]] static QCoro::Task<void> process(std::shared_ptr<const RecordingJob> job, std::shared_ptr<JobRun> run,
                                                   std::shared_ptr<JobServices> services);

    // "[MM:SS]" below an hour, "[HH:MM:SS]" from one hour on; whole seconds, clamped to 0 .. 359999.
    static QString formatTimeMarker(double seconds);
    // Each non-blank text under the marker of its offset, separated by blank lines.
    static QString joinWithTimeMarkers(const QStringList &texts, const QList<double> &offsets);
    // "Recording 3/7 9:05" for a note finished at that local time.
    static QString fallbackTitle(int month, int day, int hour, int minute);
    // The transcript itself up to 200 characters, else its first 200 and "...".
    static QString fallbackSummary(const QString &transcript);

    std::optional<QString> audioPath; // none in live speech mode
    TranscriptionMode mode;
    QString languageName; // display name, for the AI service
    QString languageCode; // short code, empty for automatic detection
    QString liveTranscript;
    int durationSeconds = 0;
};

} // namespace norvel
