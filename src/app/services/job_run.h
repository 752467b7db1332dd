#pragma once

#include "core/utils/cancel_token.h"
#include "core/utils/race.h"
#include "data/models/meeting_note.h"
#include "services/background_job.h"
#include "services/processing_exceptions.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace norvel {

class BackgroundProcessingNotifier;

// One running job as its body sees it: the note it works on, its own cancel token, and the note writes,
// stages and stage texts that the runner keeps in order. Writes made after the job has ended are dropped.
class JobRun
{
public:
    JobRun(std::shared_ptr<const BackgroundJob> job, QPointer<BackgroundProcessingNotifier> owner, double msPerSecond)
        : m_job(std::move(job)), m_owner(std::move(owner)), m_msPerSecond(msPerSecond)
    { }

    const QString &noteId() const { return m_job->noteId; }
    const BackgroundJob &job() const { return *m_job; }
    const CancelToken &token() const { return m_token; }
    bool isEnded() const { return m_ended; }
    QString lastStage() const { return m_lastStage; }

    // Applies the changes to the note and waits for it.
    [[nodiscard]] QCoro::Task<void> updateNote(MeetingNote::Changes changes);
    // Stage text and progress (clamped to 0..1); leaves `processing` alone. The note store applies it
    // before returning, so it needs no waiting.
    void setStage(const QString &stage, double progress);

    // Runs body(token) -> Task<T> within the limit; a cancel of the job fails it at once, also when the
    // job was cancelled before the stage began. On either, body's token fires so its work can stop.
    template<class T, class F>
    [[nodiscard]] QCoro::Task<T> runStage(F body, double limitSeconds)
    {
        return detail::race<T>(std::move(body), toMs(limitSeconds), m_token, timeoutError(limitSeconds),
                               cancelledError);
    }

    // Like runStage, but only the time limit ends it: for work that must not be cut short by a cancel.
    template<class T, class F>
    [[nodiscard]] QCoro::Task<T> runStageIgnoringCancel(F body, double limitSeconds)
    {
        return detail::race<T>(std::move(body), toMs(limitSeconds), std::nullopt, timeoutError(limitSeconds));
    }

    qint64 toMs(double seconds) const { return qint64(seconds * m_msPerSecond); }

    // After success the note shows this text instead of none: what became of the job, whatever stage
    // (compression, say) ran after it was decided.
    void endWithStage(QString text) { m_endStage = std::move(text); }

private:
    friend class BackgroundProcessingNotifier;

    static std::exception_ptr cancelledError() { return std::make_exception_ptr(ProcessingCancelledException()); }
    static std::function<std::exception_ptr()> timeoutError(double seconds)
    {
        return [seconds] {
            return std::make_exception_ptr(
                ProcessingTimeoutException(QStringLiteral("Stage timed out after %1s").arg(seconds).toStdString()));
        };
    }

    std::shared_ptr<const BackgroundJob> m_job;
    QPointer<BackgroundProcessingNotifier> m_owner;
    double m_msPerSecond;
    CancelToken m_token;
    bool m_ended = false;
    std::optional<QString> m_endStage;
    bool m_detached = false; // forgotten by cancelAll: no bookkeeping, no end texts
    QString m_lastStage;
};

} // namespace norvel
