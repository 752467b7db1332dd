/*
 * Declares the background job that asks the AI service again for a note's structured fields. The
 * constructor passes the note id to BackgroundJob and stores the transcript, language name, detail
 * level and tag vocabulary as public fields. The static process coroutine reads these through a
 * shared job pointer, together with a JobRun and JobServices.
 */
#pragma once

#include "services/background_job.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>

namespace norvel {

class JobRun;
class JobServices;

// Asks the AI service again for a note's structured fields from a transcript.
class ReAnalyzeJob final : public BackgroundJob
{
public:
    ReAnalyzeJob(QString noteId, QString transcript, QString languageName, int detailLevel, QStringList tagVocabulary)
        : BackgroundJob(std::move(noteId)),
          transcript(std::move(transcript)),
          languageName(std::move(languageName)),
          detailLevel(detailLevel),
          tagVocabulary(std::move(tagVocabulary))
    { }

    JobType type() const override { return JobType::reAnalyze; }
    // 180 seconds, twice the 90-second limit that process gives its analysis stage.
    int watchdogSeconds() const override { return 180; }
    QString queuedText() const override { return QStringLiteral("Re-analyzing"); }

    [[nodiscard]] static QCoro::Task<void> process(std::shared_ptr<const ReAnalyzeJob> job, std::shared_ptr<JobRun> run,
                                                   std::shared_ptr<JobServices> services);

    QString transcript;
    QString languageName;
    int detailLevel = 1;
    QStringList tagVocabulary;
};

} // namespace norvel
