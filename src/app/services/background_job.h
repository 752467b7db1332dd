#pragma once

#include <QString>

namespace norvel {

enum class JobType { recording, translate, reAnalyze };

// A unit of long work on one note, run by BackgroundProcessingNotifier. Jobs are immutable values; the
// duplicate rule compares job type and note id.
class BackgroundJob
{
public:
    explicit BackgroundJob(QString noteId) : noteId(std::move(noteId)) { }
    virtual ~BackgroundJob() = default;

    virtual JobType type() const = 0;
    // Seconds the job may run before the runner gives up on it.
    virtual int watchdogSeconds() const = 0;
    // What a note shows while the job waits in the queue, after "Queued — ".
    virtual QString queuedText() const = 0;

    // Class name, as log lines write it ("RecordingJob").
    QString typeName() const { return typeName(type()); }
    // Label of the "job_done" event ("recording").
    QString telemetryLabel() const;

    static QString typeName(JobType type);

    QString noteId;
};

} // namespace norvel
