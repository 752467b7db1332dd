#pragma once

#include "core/utils/notifier.h"
#include "services/background_job.h"
#include "services/job_run.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace norvel {

// The single in-memory queue and runner of long work on notes. At most two notes are in progress; a
// further job of a note already in progress takes no extra place. Progress and outcome live on the note
// itself. Published value: the ids of the notes in progress, then the note id of every queued job.
class BackgroundProcessingNotifier : public Notifier<QStringList>
{
    Q_OBJECT
public:
    // What the runner reaches outside itself; the provider wires the real services.
    struct Environment
    {
        // Applies the changes to a note; an unknown id changes nothing.
        std::function<QCoro::Task<void>(QString noteId, MeetingNote::Changes changes)> updateNote;
        // Telemetry event; not waited for.
        std::function<void(QString name, QVariantMap ctx)> event;
        // After a recording job succeeded: completion notification and widget data; not waited for.
        std::function<void(QString noteId)> onRecordingComplete;
        // Whether the note is marked processing (a cancel clears a mark that no job holds).
        std::function<bool(QString noteId)> isProcessing;
    };
    using JobBody = std::function<QCoro::Task<void>(std::shared_ptr<const BackgroundJob>, std::shared_ptr<JobRun>)>;

    static constexpr int maxActiveNotes = 2;

    BackgroundProcessingNotifier(Environment env, JobBody body, QObject *parent = nullptr);
    ~BackgroundProcessingNotifier() override;

    // Queues the job unless a job of its type for its note is queued or running; returns at once.
    // False when the job was dropped (a duplicate, or no job), so the caller can say the work already runs.
    bool enqueue(std::shared_ptr<const BackgroundJob> job);
    template<class J>
    bool enqueue(J job)
    {
        return enqueue(std::shared_ptr<const BackgroundJob>(std::make_shared<const J>(std::move(job))));
    }

    // Stops every running job of the note at its running stage and drops its queued jobs; a note marked
    // processing without any job (left by an earlier run) is marked cancelled.
    void cancel(const QString &noteId);
    // Stops and forgets every job (the local data wipe): nothing they do afterwards reaches a note.
    void cancelAll();

    bool isNoteActive(const QString &noteId) const { return m_activeNoteIds.contains(noteId); }
    int queueLength() const { return int(m_pending.size()); }

    // Milliseconds per second of every time limit; tests shrink the limits with it.
    void setTimeScaleForTesting(double msPerSecond) { m_msPerSecond = msPerSecond; }

private:
    friend class JobRun;

    void drainQueue();
    [[nodiscard]] QCoro::Task<void> runJob(std::shared_ptr<const BackgroundJob> job, std::shared_ptr<JobRun> run);
    void endJob(const std::shared_ptr<JobRun> &run, bool ok, std::exception_ptr error, qint64 elapsedMs);
    void refreshState();
    void write(const QString &noteId, MeetingNote::Changes changes);
    [[nodiscard]] QCoro::Task<void> writeFromJob(JobRun &run, MeetingNote::Changes changes);
    void writeStage(JobRun &run, const QString &stage, double progress);
    int runningCount(const QString &noteId) const;

    Environment m_env;
    JobBody m_body;
    double m_msPerSecond = 1000.0;
    bool m_draining = false;
    bool m_drainAgain = false;
    std::deque<std::shared_ptr<const BackgroundJob>> m_pending;
    QStringList m_activeNoteIds; // in the order they became active
    QHash<QString, std::vector<std::shared_ptr<JobRun>>> m_runs; // running jobs per note
};

} // namespace norvel
