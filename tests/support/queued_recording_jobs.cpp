/*
 * Overrides the background processing provider with a notifier whose environment does nothing and
 * whose job body only copies each recording job into the caller's list.
 */
#include "queued_recording_jobs.h"

#include "config/processing_providers.h"

namespace norvel::test {

// jobs is captured by reference, so it must outlive the notifier the container builds.
void catchRecordingJobs(ProviderContainer &container, QList<RecordingJob> &jobs)
{
    container.overrideWith(backgroundProcessingProvider, [&jobs](ProviderContainer &) {
        BackgroundProcessingNotifier::Environment env;
        env.updateNote = [](QString, MeetingNote::Changes) -> QCoro::Task<void> { co_return; };
        env.event = [](QString, QVariantMap) {};
        env.onRecordingComplete = [](QString) {};
        return std::make_shared<BackgroundProcessingNotifier>(
            env, [&jobs](std::shared_ptr<const BackgroundJob> job, std::shared_ptr<JobRun>) -> QCoro::Task<void> {
                // Jobs of any other kind are dropped.
                if (auto r = std::dynamic_pointer_cast<const RecordingJob>(job))
                    jobs.append(*r);
                co_return;
            });
    });
}

} // namespace norvel::test
