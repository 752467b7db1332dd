/*
 * Wires the background job runner to the container: its environment updates notes through the live
 * note list, sends telemetry, checks a note's processing flag in the repository, and reacts to a
 * finished recording. Each job body is chosen by the job's type and given a JobServices built by
 * the services factory at the start of that job. jobCollaborators hands the bodies lambdas that
 * read settings and usage notifiers from the container at each call. processingWidgetData turns
 * the live notes into the home widget's totals, latest-note details and this week's per-day
 * counts.
 */
#include "config/processing_providers.h"

#include "config/ai_providers.h"
#include "config/app_service_providers.h"
#include "config/audio_providers.h"
#include "config/default_detail_level_notifier.h"
#include "config/detail_level_locked_notifier.h"
#include "config/monthly_usage_notifier.h"
#include "config/note_providers.h"
#include "config/recent_tag_vocabulary_notifier.h"
#include "config/summary_language_notifier.h"
#include "config/whisper_providers.h"
#include "core/utils/log.h"
#include "core/utils/unawaited.h"
#include "services/audio_segmenter.h"
#include "services/audio_service.h"
#include "services/job_services.h"
#include "services/notification_service.h"
#include "services/re_analyze_job.h"
#include "services/recording_job.h"
#include "services/telemetry_service.h"
#include "services/translate_job.h"

#include <QDate>

#include <cmath>
#include <stdexcept>

namespace norvel {

namespace {

template<class J>
std::shared_ptr<const J> as(const std::shared_ptr<const BackgroundJob> &job)
{
    // A job whose type tag and class disagree throws instead of running with the wrong type.
    auto typed = std::dynamic_pointer_cast<const J>(job);
    if (!typed)
        throw std::logic_error("job type mismatch");
    return typed;
}

[[nodiscard]] QCoro::Task<void> runBody(std::shared_ptr<const BackgroundJob> job, std::shared_ptr<JobRun> run,
                                        std::shared_ptr<JobServices> services)
{
    // Only the three listed types have a body; any other value leaves the switch and the task
    // finishes with nothing run.
    switch (job->type()) {
    case JobType::recording: {
        auto body = RecordingJob::process(as<RecordingJob>(job), run, services);
        co_await std::move(body);
        break;
    }
    case JobType::translate: {
        auto body = TranslateJob::process(as<TranslateJob>(job), run, services);
        co_await std::move(body);
        break;
    }
    case JobType::reAnalyze: {
        auto body = ReAnalyzeJob::process(as<ReAnalyzeJob>(job), run, services);
        co_await std::move(body);
        break;
    }
    }
}

// Neither is waited for, and each is guarded on its own: a failing notification still leaves the widget
// up to date, and nothing here can turn the finished note into a failure.
void onRecordingComplete(ProviderContainer &container, const QString &noteId)
{
    auto &repo = container.read(meetingNoteRepositoryProvider);
    try {
        const auto note = repo.getById(noteId);
        // A missing note, a missing title or an empty one all fall back to "Recording".
        const QString title
            = note && note->title() && !note->title()->isEmpty() ? *note->title() : QStringLiteral("Recording");
        // Any exception thrown while reading the note or starting the notification is logged by
        // the catch below; a failure inside the unawaited task does not reach it.
        unawaited(container.read(notificationServiceProvider).showProcessingComplete(title));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[BackgroundProcessing] Completion notification failed: ")
                + QString::fromUtf8(e.what()));
    }
    try {
        HomeWidgetService &widget = container.read(homeWidgetServiceProvider);
        // The widget is fed every note the repository lists, taken as newest first by
        // processingWidgetData.
        unawaited(widget.updateWidgetData(processingWidgetData(repo.listAll(), DateTime::nowLocal())));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[BackgroundProcessing] Widget update failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

HomeWidgetService::WidgetData processingWidgetData(const QList<MeetingNote> &liveNotes, const DateTime &nowLocal)
{
    HomeWidgetService::WidgetData data;
    data.totalRecordings = int(liveNotes.size());

    double sum = 0;
    for (const MeetingNote &n : liveNotes)
        sum += n.durationSeconds().value_or(0.0);
    // The seconds are summed first and rounded once: notes of 3000.4 s and 725.3 s give 3725.7,
    // rounded to 3726, shown as "1h 2m"; under an hour only minutes show, as "45m".
    const qint64 total = std::llround(sum);
    const qint64 hours = total / 3600, minutes = (total % 3600) / 60;
    data.totalDuration
        = hours == 0 ? QStringLiteral("%1m").arg(minutes) : QStringLiteral("%1h %2m").arg(hours).arg(minutes);

    qint64 latestSeconds = 0;
    if (!liveNotes.isEmpty()) {
        const MeetingNote &latest = liveNotes.first();
        data.lastRecordingTitle = latest.title();
        if (latest.createdDate())
            data.lastRecordingDate = latest.createdDate()->toLocal().toIsoString();
        data.lastNoteSummary = latest.summary();
        data.lastNoteCategory = latest.category();
        int actions = 0, decisions = 0;
        for (const MeetingPoint &p : latest.points()) {
            actions += p.type == QLatin1String("action");
            decisions += p.type == QLatin1String("decision");
        }
        data.lastNoteActions = actions;
        data.lastNoteDecisions = decisions;
        latestSeconds = std::llround(latest.durationSeconds().value_or(0.0));
    }
    // Example: 75 seconds gives "1m 15s", 42 gives "42s"; with no notes the value is "0s".
    data.lastNoteDuration = latestSeconds < 60
        ? QStringLiteral("%1s").arg(latestSeconds)
        : QStringLiteral("%1m %2s").arg(latestSeconds / 60).arg(latestSeconds % 60);

    // Monday to Sunday of this week, counted from local midnight of its Monday.
    const QDate today(nowLocal.year(), nowLocal.month(), nowLocal.day());
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday (3) steps back two days.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const DateTime weekStart = DateTime::local(monday.year(), monday.month(), monday.day());
    int counts[7] = {0, 0, 0, 0, 0, 0, 0};
    for (const MeetingNote &n : liveNotes) {
        const auto when = n.createdDate() ? n.createdDate() : n.recordedAt();
        // The comparison is strict: a note stamped exactly at Monday's local midnight is left out.
        // The creation date is preferred, with the recording time when it is missing.
        if (!when || !(weekStart < *when))
            continue;
        const DateTime local = when->toLocal();
        const int dow = QDate(local.year(), local.month(), local.day()).dayOfWeek();
        // The range check keeps the index inside the seven counters; the result reads like
        // "0,2,1,0,0,0,0", Monday first.
        if (dow >= 1 && dow <= 7)
            ++counts[dow - 1];
    }
    QStringList parts;
    for (int c : counts)
        parts << QString::number(c);
    data.weeklyActivity = parts.join(QLatin1Char(','));
    return data;
}

JobServices::Collaborators jobCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    JobServices::Collaborators w;
    w.notes = lookUp(*c, meetingNoteRepositoryProvider);
    w.ai = lookUp(*c, aiServiceProvider);
    w.whisper = lookUp(*c, whisperServiceProvider);
    w.segmenter = lookUp(*c, audioSegmenterProvider);
    w.audio = lookUp(*c, audioServiceProvider);
    w.usage = lookUp(*c, usageServiceProvider);
    // Each setting is read when the job asks for it, so a change made while a job runs is seen by
    // its later steps.
    w.summaryLanguage = [c] { return c->read(summaryLanguageProvider).state(); };
    w.defaultDetailLevel = [c] { return c->read(defaultDetailLevelProvider).state(); };
    w.detailLevelLocked = [c] { return c->read(detailLevelLockedProvider).state(); };
    w.recentTagVocabulary = [c] { return c->read(recentTagVocabularyProvider).state(); };
    w.addTokenUsage = [c](UsageSource source, int audioInput, int output) {
        return c->read(monthlyUsageProvider).addTokenUsage(source, audioInput, output);
    };
    w.incrementGeminiSummary = [c] { return c->read(monthlyUsageProvider).incrementGeminiSummary(); };
    return w;
}

std::shared_ptr<BackgroundProcessingNotifier> makeBackgroundProcessingNotifier(
    ProviderContainer &container, std::function<std::shared_ptr<JobServices>()> services)
{
    ProviderContainer *c = &container;
    BackgroundProcessingNotifier::Environment env;
    // Read at every write: the local data wipe rebuilds the note list.
    env.updateNote = [c](QString id, MeetingNote::Changes changes) {
        return c->read(meetingNotesProvider).updateNote(id, std::move(changes));
    };
    env.event = [c](QString name, QVariantMap ctx) { unawaited(c->read(telemetryServiceProvider).event(name, ctx)); };
    env.onRecordingComplete = [c](QString noteId) { onRecordingComplete(*c, noteId); };
    // Read from the repository, so a note that cannot be found counts as not processing.
    env.isProcessing = [c](QString noteId) {
        const auto note = c->read(meetingNoteRepositoryProvider).getById(noteId);
        return note && note->processing();
    };

    // An empty factory is replaced by one that builds real JobServices from this container's
    // collaborators.
    if (!services)
        services = [c] { return std::make_shared<JobServices>(jobCollaborators(*c)); };
    // services() is called once per job, so each job gets its own JobServices when its body
    // starts.
    auto body = [services](std::shared_ptr<const BackgroundJob> job, std::shared_ptr<JobRun> run) {
        return runBody(std::move(job), std::move(run), services());
    };
    return std::make_shared<BackgroundProcessingNotifier>(std::move(env), std::move(body));
}

} // namespace norvel
