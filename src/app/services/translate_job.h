#pragma once

#include "data/models/meeting_note.h"
#include "services/background_job.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace norvel {

class JobRun;
class JobServices;

// Translates a note into one language and stores it as a language version of the note.
class TranslateJob final : public BackgroundJob
{
public:
    TranslateJob(QString noteId, MeetingNote note, QString targetName, QString targetCode, bool fullScope)
        : BackgroundJob(std::move(noteId)),
          note(std::move(note)),
          targetName(std::move(targetName)),
          targetCode(std::move(targetCode)),
          fullScope(fullScope)
    { }

    JobType type() const override { return JobType::translate; }
    int watchdogSeconds() const override { return 240; }
    QString queuedText() const override { return QStringLiteral("Translating → ") + targetName; }

    [[nodiscard]] static QCoro::Task<void> process(std::shared_ptr<const TranslateJob> job, std::shared_ptr<JobRun> run,
                                                   std::shared_ptr<JobServices> services);

    MeetingNote note; // as it was when the translation was asked for
    QString targetName; // display name, given to the AI service
    QString targetCode; // key of the stored version
    bool fullScope = false; // also title, summary, points, tags and participants
};

} // namespace norvel
