#include "services/re_analyze_job.h"

#include "services/job_run.h"
#include "services/job_services.h"

namespace norvel {

namespace {
// Progress on the note (0..1) and the analysis' time limit in seconds.
constexpr double kStartProgress = 0.1;
constexpr double kSavingProgress = 0.9;
constexpr double kAnalysisLimitSeconds = 90;
} // namespace

QCoro::Task<void> ReAnalyzeJob::process(std::shared_ptr<const ReAnalyzeJob> job, std::shared_ptr<JobRun> run,
                                        std::shared_ptr<JobServices> services)
{
    auto usage = JobServices::awaitUsageLoaded(services, run);
    co_await std::move(usage);
    run->setStage(QStringLiteral("Re-analyzing with cloud AI"), kStartProgress);
    MeetingNote::Changes start{.processing = true};
    auto started = run->updateNote(start);
    co_await std::move(started);

    auto analyse = [services, job](CancelToken cancel) {
        return services->reAnalyze(job->transcript, job->detailLevel, job->tagVocabulary, job->languageName, cancel);
    };
    auto stage = run->runStage<AiResult>(std::move(analyse), kAnalysisLimitSeconds);
    const AiResult result = co_await std::move(stage);

    run->setStage(QStringLiteral("Saving result…"), kSavingProgress);
    MeetingNote::Changes changes = JobServices::analysisChanges(result, job->detailLevel);
    changes.processing = false;
    auto saved = run->updateNote(changes);
    co_await std::move(saved);

    // Counted after the result is saved, without waiting: a slow counter never holds a finished note back.
    const bool proxy = services->aiUseProxy();
    if (proxy)
        services->incrementGeminiSummary();
    services->addTokenUsage(0, int(job->transcript.size() / 4) + 500, proxy);
}

} // namespace norvel
