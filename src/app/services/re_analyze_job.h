#pragma once

#include "services/background_job.h"

#include <QStringList>

namespace norvel {

// Asks the AI service again for a note's structured fields from a transcript.
class ReAnalyzeJob final : public BackgroundJob
{
public:
    ReAnalyzeJob(QString noteId, QString transcript, QString languageName, int detailLevel, QStringList tagVocabulary)
        : BackgroundJob(std::move(noteId)), transcript(std::move(transcript)), languageName(std::move(languageName)),
          detailLevel(detailLevel), tagVocabulary(std::move(tagVocabulary))
    {}

    JobType type() const override { return JobType::reAnalyze; }
    int watchdogSeconds() const override { return 180; }
    QString queuedText() const override { return QStringLiteral("Re-analyzing"); }

    QString transcript;
    QString languageName;
    int detailLevel = 1;
    QStringList tagVocabulary;
};

} // namespace norvel
