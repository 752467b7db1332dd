/*
 * Runs one translation job for a note. It first waits for usage data, then flags the note as
 * processing. It translates either the transcript alone or, with fullScope, the transcript and the
 * structured analysis side by side, each inside a time-limited stage. The result becomes a
 * NoteVariant, which is merged under targetCode into the note's freshest per-language maps and
 * saved with processing cleared. Estimated output tokens are then added to usage, and a summary is
 * counted when the AI goes through the proxy.
 */
#include "services/translate_job.h"

#include "core/utils/log.h"
#include "services/job_run.h"
#include "services/job_services.h"

namespace norvel {

namespace {

// Progress on the note (0..1) and time limits in seconds.
constexpr double kStartProgress = 0.1;
constexpr double kSavingProgress = 0.9;
constexpr double kFullLimitSeconds = 180;
constexpr double kTranscriptLimitSeconds = 120;

// Copies the note's analysis fields into one AiResult for the translate call; a missing title or
// summary becomes an empty string.
AiResult sourceOf(const MeetingNote &note)
{
    AiResult source;
    source.transcript = note.transcript();
    source.title = note.title().value_or(QString());
    source.summary = note.summary().value_or(QString());
    source.tags = note.tags();
    source.category = note.category();
    for (const MeetingPoint &p : note.points())
        source.points.append({p.type, p.text});
    source.participants = note.participants();
    return source;
}

struct Translated
{
    AiResult analysis;
    QString transcript;
};

// Both calls run side by side and both run to their end; then the first failure, if any, fails the stage.
[[nodiscard]] QCoro::Task<Translated> translateBoth(std::shared_ptr<JobServices> services, AiResult source,
                                                    QString transcript, QString target, CancelToken cancel)
{
    auto analysisTask = services->translate(source, target, cancel);
    auto transcriptTask = services->translateTranscript(transcript, target, cancel);
    Translated out;
    std::exception_ptr firstError;
    // Awaiting the analysis first does not hold back the transcript call, which is already under
    // way; an analysis failure is kept, and the transcript task is still awaited to its end.
    try {
        out.analysis = co_await std::move(analysisTask);
    } catch (...) {
        firstError = std::current_exception();
    }
    try {
        out.transcript = co_await std::move(transcriptTask);
    } catch (...) {
        // A transcript failure is kept only when the analysis succeeded, so the analysis error
        // wins when both fail.
        if (!firstError)
            firstError = std::current_exception();
    }
    if (firstError)
        std::rethrow_exception(firstError);
    co_return out;
}

} // namespace

QCoro::Task<void> TranslateJob::process(std::shared_ptr<const TranslateJob> job, std::shared_ptr<JobRun> run,
                                        std::shared_ptr<JobServices> services)
{
    auto usage = JobServices::awaitUsageLoaded(services, run);
    co_await std::move(usage);
    logLine(QStringLiteral("[Translate] routing to cloud (fullScope=%1)").arg(job->fullScope ? "true" : "false"));
    run->setStage(QStringLiteral("Translating → ") + job->targetName + QStringLiteral(" (cloud)"), kStartProgress);
    // processing stays true from here until the save at the end clears it together with the new
    // maps.
    MeetingNote::Changes start{.processing = true};
    auto started = run->updateNote(start);
    co_await std::move(started);

    const MeetingNote &note = job->note;
    NoteVariant variant;
    int outputTokens = 0;
    if (job->fullScope) {
        // The lambda holds its own copies of the note's content and the target, and the stage
        // calls it with the cancel token.
        auto both = [services, source = sourceOf(note), transcript = note.transcript(), target = job->targetName](
                        CancelToken cancel) { return translateBoth(services, source, transcript, target, cancel); };
        auto stage = run->runStage<Translated>(std::move(both), kFullLimitSeconds);
        const Translated result = co_await std::move(stage);
        variant.transcript = result.transcript;
        variant.title = result.analysis.title;
        variant.summary = result.analysis.summary;
        variant.participants = result.analysis.participants;
        variant.tags = result.analysis.tags;
        variant.category = result.analysis.category;
        variant.points = JobServices::meetingPoints(result.analysis.points);
        variant.structuredTranslated = true;
        // Output tokens are estimated from text length: a 4,000-unit transcript and a 400-unit
        // summary give (4000 + 400) / 4 + 200 = 1,300.
        outputTokens = int((note.transcript().size() + note.summary().value_or(QString()).size()) / 4) + 200;
    } else {
        auto one = [services, transcript = note.transcript(), target = job->targetName](CancelToken cancel) {
            return services->translateTranscript(transcript, target, cancel);
        };
        auto stage = run->runStage<QString>(std::move(one), kTranscriptLimitSeconds);
        variant.transcript = co_await std::move(stage);
        // Only the transcript is translated here; the analysis fields are copied unchanged from
        // the snapshot, and structuredTranslated records that.
        variant.title = note.title();
        variant.summary = note.summary();
        variant.points = note.points();
        variant.participants = note.participants();
        variant.tags = note.tags();
        variant.category = note.category();
        variant.structuredTranslated = false;
        // For example, a 2,000-unit transcript gives 2000 / 4 + 100 = 600 estimated output tokens.
        outputTokens = int(note.transcript().size() / 4) + 100;
    }

    // The maps are read right before they are written: another job of the note may have changed them.
    const MeetingNote current = services->noteById(job->noteId).value_or(note);
    OrderedMap<NoteVariant> variants = current.variantsByLang();
    variants.insert(job->targetCode, variant);
    OrderedMap<QString> transcripts = current.transcriptsByLang();
    // The translated transcript is also stored on its own in transcriptsByLang, under the same
    // code.
    transcripts.insert(job->targetCode, variant.transcript);

    run->setStage(QStringLiteral("Saving result…"), kSavingProgress);
    MeetingNote::Changes changes{.processing = false, .transcriptsByLang = transcripts, .variantsByLang = variants};
    auto saved = run->updateNote(changes);
    co_await std::move(saved);

    // Usage is recorded only when both the stage and the save completed without throwing.
    const bool proxy = services->aiUseProxy();
    services->addTokenUsage(0, outputTokens, proxy);
    if (proxy)
        services->incrementGeminiSummary();
}

} // namespace norvel
