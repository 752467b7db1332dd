/*
 * Runs long work on notes, with at most maxActiveNotes notes in progress, and writes progress and
 * outcome onto the notes through Environment::updateNote. enqueue refuses a job whose type and
 * note match a queued or running one, marks the note queued and calls drainQueue, which starts
 * runJob for each job that fits. runJob races the job body against its watchdog and passes the
 * outcome to endJob, which logs, sends the job_done event, writes the note's final state and
 * drains again. Each running job has a JobRun whose token and m_ended flag the notifier sets, so
 * that cancelled, finished or forgotten bodies stop reaching the note. refreshState republishes
 * the list after each change to the active notes or the queue.
 */
#include "services/background_processing_notifier.h"

#include "core/utils/log.h"
#include "core/utils/unawaited.h"

#include <cxxabi.h>
#include <typeinfo>

namespace norvel {

namespace {

const QString kTag = QStringLiteral("[BackgroundProcessing] ");

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Demangles the RTTI name and keeps only the part after the last "::", so a namespaced class logs
// by its bare name; when demangling fails the raw name is used, and std::free ignores a null
// pointer.
QString demangledName(const std::type_info &type)
{
    int status = 0;
    char *raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = status == 0 && raw ? QString::fromLatin1(raw) : QString::fromLatin1(type.name());
    std::free(raw);
    const int sep = name.lastIndexOf(QStringLiteral("::"));
    return sep >= 0 ? name.mid(sep + 2) : name;
}

struct ErrorInfo
{
    QString message;
    QString className;
    bool cancelled = false;
    bool timedOut = false;
};

// Classifies an error by rethrowing it; only called when the job failed, so the pointer is never
// null. The cancellation and timeout types are caught before the generic branch so they set their
// flags.
ErrorInfo describe(std::exception_ptr error)
{
    ErrorInfo info;
    try {
        std::rethrow_exception(error);
    } catch (const ProcessingCancelledException &e) {
        info = {QString::fromStdString(e.what()), demangledName(typeid(e)), true, false};
    } catch (const ProcessingTimeoutException &e) {
        info = {QString::fromStdString(e.what()), demangledName(typeid(e)), false, true};
    } catch (const std::exception &e) {
        info = {QString::fromUtf8(e.what()), demangledName(typeid(e)), false, false};
    } catch (...) {
        info = {QStringLiteral("unknown error"), QStringLiteral("unknown"), false, false};
    }
    return info;
}

} // namespace

// Once the run has ended or the notifier is gone, the body's writes are dropped without an error.
QCoro::Task<void> JobRun::updateNote(MeetingNote::Changes changes)
{
    if (m_ended || !m_owner)
        co_return;
    auto write = m_owner->writeFromJob(*this, std::move(changes));
    co_await std::move(write);
}

void JobRun::setStage(const QString &stage, double progress)
{
    if (m_ended || !m_owner)
        return;
    // Progress is clamped to 0..1, so 1.3 is written as 1.0 and -0.2 as 0.0.
    m_owner->writeStage(*this, stage, std::clamp(progress, 0.0, 1.0));
}

BackgroundProcessingNotifier::BackgroundProcessingNotifier(Environment env, JobBody body, QObject *parent)
    : Notifier<QStringList>({}, parent), m_env(std::move(env)), m_body(std::move(body))
{ }

BackgroundProcessingNotifier::~BackgroundProcessingNotifier()
{
    // Bodies still running see their stages cancelled and can no longer write.
    for (const auto &runs : std::as_const(m_runs)) {
        for (const auto &run : runs) {
            run->m_ended = true;
            run->m_token.cancel();
        }
    }
}

bool BackgroundProcessingNotifier::enqueue(std::shared_ptr<const BackgroundJob> job)
{
    if (!job)
        return false;
    const QString noteId = job->noteId;
    const JobType type = job->type();

    // The duplicate rule compares type and note: a translate job for a note whose recording job
    // runs is accepted and runs beside it, sharing that note's place.
    bool activeSameType = false;
    for (const auto &run : m_runs.value(noteId))
        activeSameType = activeSameType || run->job().type() == type;
    bool queuedSameType = false;
    for (const auto &queued : m_pending)
        queuedSameType = queuedSameType || (queued->noteId == noteId && queued->type() == type);
    if (activeSameType || queuedSameType) {
        logLine(kTag
                + QStringLiteral("Skipping duplicate %1 for %2 (activeSameType=%3, queuedSameType=%4)")
                      .arg(job->typeName(), noteId, boolText(activeSameType), boolText(queuedSameType)));
        return false;
    }

    m_pending.push_back(job);
    logLine(kTag
            + QStringLiteral("Queued %1 for %2 (active=%3/%4, queue=%5)")
                  .arg(job->typeName(), noteId, QString::number(m_activeNoteIds.size()),
                       QString::number(maxActiveNotes), QString::number(m_pending.size())));

    // An active note keeps showing its running stage; only a note not yet in progress gets the
    // "Queued — " text, with no progress value.
    if (!m_activeNoteIds.contains(noteId)) {
        write(noteId,
              {.processing = true,
               .processingStage = QStringLiteral("Queued — ") + job->queuedText(),
               .processingProgress = none<double>});
    }
    refreshState();
    drainQueue();
    return true;
}

void BackgroundProcessingNotifier::cancel(const QString &noteId)
{
    const bool active = m_activeNoteIds.contains(noteId);

    // Runs whose token is already cancelled are left out, so a repeated cancel neither logs nor
    // fires again.
    std::vector<std::shared_ptr<JobRun>> toFire;
    for (const auto &run : m_runs.value(noteId)) {
        if (!run->m_token.isCancelled())
            toFire.push_back(run);
    }
    if (!toFire.empty()) {
        logLine(kTag + QStringLiteral("Cancel requested for ") + noteId);
        for (const auto &run : toFire)
            run->m_token.cancel();
    }

    const auto before = m_pending.size();
    std::erase_if(m_pending, [&](const auto &job) { return job->noteId == noteId; });
    const auto removed = before - m_pending.size();
    if (removed > 0)
        logLine(kTag + QStringLiteral("Dropped %1 queued job(s) for %2").arg(removed).arg(noteId));

    // An orphan is a note with no active entry, no queued or running job, yet marked processing by
    // isProcessing; the hook is checked for being set before it is called.
    const bool orphan = !active && removed == 0 && toFire.empty() && runningCount(noteId) == 0 && m_env.isProcessing
        && m_env.isProcessing(noteId);
    if (orphan)
        logLine(kTag + QStringLiteral("Cancel clears a processing mark without a job for ") + noteId);
    // For an active note only the stage changes here; the final state is written by endJob once
    // the running bodies return.
    if (active) {
        write(noteId, {.processingStage = QStringLiteral("Cancelling…")});
    } else if (removed > 0 || orphan) {
        MeetingNote::Changes changes = MeetingNote::Changes::processingEnded(QStringLiteral("Cancelled"));
        changes.processingCancelled = true;
        write(noteId, changes);
    }
    // Cancelling running jobs leaves the active list untouched until endJob, so only a shrunk
    // queue needs a new published state.
    if (removed > 0)
        refreshState();
}

void BackgroundProcessingNotifier::cancelAll()
{
    // Runs are marked detached as well as ended, so their later endJob only logs and sends the
    // event, without touching the cleared maps or the note.
    int running = 0;
    for (const auto &runs : std::as_const(m_runs)) {
        for (const auto &run : runs) {
            run->m_ended = true;
            run->m_detached = true;
            run->m_token.cancel();
            ++running;
        }
    }
    const int queued = int(m_pending.size());
    if (running > 0 || queued > 0)
        logLine(kTag + QStringLiteral("Cancelled all jobs (running=%1, queued=%2)").arg(running).arg(queued));
    m_runs.clear();
    m_activeNoteIds.clear();
    m_pending.clear();
    refreshState();
}

// A call made while a drain is under way, for example from endJob of a job that ends at once, only
// sets m_drainAgain, and the outer loop runs again.
void BackgroundProcessingNotifier::drainQueue()
{
    if (m_draining) {
        m_drainAgain = true;
        return;
    }
    m_draining = true;
    do {
        m_drainAgain = false;
        // The queue is served strictly from the front: with two notes active, even a job of one of
        // those notes waits until a slot frees.
        while (m_activeNoteIds.size() < maxActiveNotes && !m_pending.empty()) {
            auto job = m_pending.front();
            m_pending.pop_front();
            if (!m_activeNoteIds.contains(job->noteId))
                m_activeNoteIds.append(job->noteId);
            // The run holds a weak pointer to the notifier so its writes stop once the notifier is
            // destroyed.
            auto run = std::make_shared<JobRun>(job, QPointer<BackgroundProcessingNotifier>(this), m_msPerSecond);
            m_runs[job->noteId].push_back(run);
            refreshState();
            unawaited(runJob(job, run)); // runs on by itself
        }
    } while (m_drainAgain);
    m_draining = false;
}

QCoro::Task<void> BackgroundProcessingNotifier::runJob(std::shared_ptr<const BackgroundJob> job,
                                                       std::shared_ptr<JobRun> run)
{
    const int watchdog = job->watchdogSeconds();
    const QString noteId = job->noteId;
    logLine(
        kTag
        + QStringLiteral("Starting %1 for %2 (watchdog=%3s)").arg(job->typeName(), noteId, QString::number(watchdog)));
    QElapsedTimer stopwatch;
    stopwatch.start();

    QPointer<BackgroundProcessingNotifier> self(this);
    JobBody body = m_body;
    std::exception_ptr error;
    // Arguments are built outside the co_await: GCC 12 mishandles temporaries inside it.
    auto start = [body, job, run](CancelToken) { return body(job, run); };
    std::function<std::exception_ptr()> onWatchdog = [watchdog, noteId] {
        logLine(kTag + QStringLiteral("WATCHDOG fired after %1s for %2").arg(watchdog).arg(noteId));
        return std::make_exception_ptr(
            ProcessingTimeoutException(QStringLiteral("Processing exceeded %1s deadline").arg(watchdog).toStdString()));
    };
    try {
        // The body is raced against the watchdog, converted to milliseconds with the run's time
        // scale; when the watchdog wins, the ProcessingTimeoutException from onWatchdog becomes
        // the error. The token passed to start is not used.
        auto raced = detail::race<void>(std::move(start), run->toMs(watchdog), std::nullopt, std::move(onWatchdog));
        co_await std::move(raced);
    } catch (...) {
        error = std::current_exception();
    }
    // After the notifier's destruction the run was already ended by the destructor, and no member
    // may be touched.
    if (!self)
        co_return;
    endJob(run, !error, error, stopwatch.elapsed());
}

void BackgroundProcessingNotifier::endJob(const std::shared_ptr<JobRun> &run, bool ok, std::exception_ptr error,
                                          qint64 elapsedMs)
{
    // Read before anything else, since a detached run belongs to a cancelAll that already cleared
    // the maps.
    const bool detached = run->m_detached;
    // From here on nothing the body still does reaches the note, and its running work is told to stop.
    run->m_ended = true;
    run->m_token.cancel();

    const QString noteId = run->noteId();
    const BackgroundJob &job = run->job();
    const QString label = job.telemetryLabel();

    ErrorInfo info;
    if (!ok) {
        info = describe(error);
        logLine(kTag + QStringLiteral("Error processing %1: %2").arg(noteId, info.message));
        logLine(kTag + QStringLiteral("Stack: %1 at stage \"%2\"").arg(job.typeName(), run->lastStage()));
    }
    // A failing telemetry hook is caught so that the note's final write and the next drain still
    // happen.
    try {
        QVariantMap ctx{
            {QStringLiteral("type"), label}, {QStringLiteral("ok"), ok}, {QStringLiteral("duration_ms"), elapsedMs}};
        if (!ok) {
            ctx.insert(QStringLiteral("cancelled"), info.cancelled);
            ctx.insert(QStringLiteral("timed_out"), info.timedOut);
            ctx.insert(QStringLiteral("err"), info.className);
        }
        if (m_env.event)
            m_env.event(QStringLiteral("job_done"), ctx);
    } catch (...) {
        logCaught(kTag + QStringLiteral("job_done event failed: "));
    }
    if (detached)
        return;

    // The note stays in progress while any of its jobs runs; only the last one ends its processing.
    bool last = false;
    // Removing the run from its note's list decides whether it was the note's last one; only then
    // is the note's active slot freed.
    auto it = m_runs.find(noteId);
    if (it != m_runs.end()) {
        std::erase(it.value(), run);
        if (it.value().empty()) {
            m_runs.erase(it);
            m_activeNoteIds.removeAll(noteId);
            last = true;
        }
    }
    refreshState();

    if (ok) {
        // Only the last run ends the note's processing, using the body's end stage when it set
        // one.
        if (last) {
            write(noteId,
                  run->m_endStage ? MeetingNote::Changes::processingEnded(*run->m_endStage)
                                  : MeetingNote::Changes::processingEnded());
        }
        // The after-recording step runs on each successful recording job, even when other jobs of
        // the note still run.
        if (job.type() == JobType::recording && m_env.onRecordingComplete) {
            try {
                m_env.onRecordingComplete(noteId);
            } catch (...) {
                logCaught(kTag + QStringLiteral("after-recording step failed: "));
            }
        }
    } else {
        // A cancellation reads as final, while a timeout or any other failure offers a retry.
        const QString text = info.cancelled ? QStringLiteral("Cancelled")
            : info.timedOut                 ? QStringLiteral("Timed out — tap to retry")
                                            : QStringLiteral("Failed — tap to retry");
        MeetingNote::Changes changes = MeetingNote::Changes::processingEnded(text);
        changes.processingCancelled = info.cancelled;
        // Stage text and the cancelled flag are still written, but the note stays marked
        // processing for the job that still runs.
        if (!last)
            changes.processing.reset(); // another job of the note still runs
        write(noteId, changes);
    }
    // The freed slot, or the unchanged one after a detached end, lets the next queued job start.
    drainQueue();
}

void BackgroundProcessingNotifier::refreshState()
{
    // Active notes come first, then one entry per queued job, so a note can appear more than once:
    // active [A] with queue [B, A] publishes [A, B, A].
    QStringList ids = m_activeNoteIds;
    for (const auto &job : m_pending)
        ids.append(job->noteId);
    setState(ids);
}

void BackgroundProcessingNotifier::write(const QString &noteId, MeetingNote::Changes changes)
{
    // Without an updateNote hook no note is ever written.
    if (!m_env.updateNote)
        return;
    try {
        // Not waited for; a failed write stays here.
        unawaited(m_env.updateNote(noteId, std::move(changes)));
    } catch (...) {
        logCaught(kTag + QStringLiteral("note write failed for ") + noteId + QStringLiteral(": "));
    }
}

QCoro::Task<void> BackgroundProcessingNotifier::writeFromJob(JobRun &run, MeetingNote::Changes changes)
{
    // A body that ends processing while another run of the same note still runs has that part
    // dropped, so the note stays in progress.
    if (changes.processing == false && runningCount(run.noteId()) > 1)
        changes.processing.reset();
    // The stage is remembered for the error log; a cleared stage is recorded as an empty string.
    if (changes.processingStage)
        run.m_lastStage = changes.processingStage->value_or(QString());
    if (!m_env.updateNote)
        co_return;
    // Unlike write, this is awaited, so a failed note update reaches the job body.
    auto write = m_env.updateNote(run.noteId(), std::move(changes));
    co_await std::move(write);
}

void BackgroundProcessingNotifier::writeStage(JobRun &run, const QString &stage, double progress)
{
    run.m_lastStage = stage;
    write(run.noteId(), {.processingStage = stage, .processingProgress = progress});
}

int BackgroundProcessingNotifier::runningCount(const QString &noteId) const
{
    auto it = m_runs.constFind(noteId);
    return it == m_runs.constEnd() ? 0 : int(it->size());
}

} // namespace norvel
