/*
 * Maps each job type to its class name for log lines and to its telemetry label. The switches name
 * every JobType; the empty string after each is reached only by a value outside the enum.
 */
#include "services/background_job.h"

namespace norvel {

QString BackgroundJob::typeName(JobType type)
{
    switch (type) {
    case JobType::recording:
        return QStringLiteral("RecordingJob");
    case JobType::translate:
        return QStringLiteral("TranslateJob");
    case JobType::reAnalyze:
        return QStringLiteral("ReAnalyzeJob");
    }
    return {};
}

QString BackgroundJob::telemetryLabel() const
{
    switch (type()) {
    case JobType::recording:
        return QStringLiteral("recording");
    case JobType::translate:
        return QStringLiteral("translate");
    case JobType::reAnalyze:
        return QStringLiteral("reanalyze");
    }
    return {};
}

} // namespace norvel
