#pragma once

#include "core/utils/cancel_token.h"
#include "services/background_job.h"
#include "services/processing_exceptions.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace norvel {

class BackgroundProcessingNotifier;

namespace detail {

class RaceGate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

// Outcome of a raced operation; the first of body, time limit and cancel to report wins.
template<class T>
struct RaceState
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool settled = false;
    std::exception_ptr error;
    std::optional<Value> value;
    QPointer<RaceGate> gate;

    void fail(std::exception_ptr e)
    {
        if (settled)
            return;
        settled = true;
        error = std::move(e);
        wake();
    }
    void succeed(Value v)
    {
        if (settled)
            return;
        settled = true;
        value.emplace(std::move(v));
        wake();
    }
    // The waiter resumes from the event loop, never inside whoever settled (a cancel() call, say).
    void wake()
    {
        if (!gate)
            return;
        QMetaObject::invokeMethod(
            gate.data(),
            [g = gate] {
                if (g)
                    Q_EMIT g->settled();
            },
            Qt::QueuedConnection);
    }
};

template<class T, class F>
QCoro::Task<void> driveRaceBody(F body, CancelToken token, std::shared_ptr<RaceState<T>> state)
{
    try {
        // The task is named before it is awaited: GCC 12 destroys argument temporaries of an awaited
        // call twice.
        auto task = body(token);
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->succeed(std::monostate{});
        } else {
            auto value = co_await std::move(task);
            state->succeed(std::move(value));
        }
    } catch (...) {
        state->fail(std::current_exception());
    }
}

// Runs body(workToken) against a time limit and, when given, a cancel token. The loser is told to stop
// through workToken and its outcome is ignored.
template<class T, class F>
QCoro::Task<T> race(F body, qint64 limitMs, std::optional<CancelToken> watched, std::function<std::exception_ptr()> onTimeout)
{
    auto state = std::make_shared<RaceState<T>>();
    auto gate = std::make_unique<RaceGate>();
    state->gate = gate.get();
    CancelToken workToken;

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, gate.get(), [state, workToken, onTimeout] {
        if (state->settled)
            return;
        state->fail(onTimeout());
        workToken.cancel();
    });
    if (watched) {
        watched->onCancel(gate.get(), [state, workToken] {
            state->fail(std::make_exception_ptr(ProcessingCancelledException()));
            workToken.cancel();
        });
    }

    std::optional<QCoro::Task<void>> driver;
    if (!state->settled) {
        timer.start(int(std::clamp<qint64>(limitMs, 0, std::numeric_limits<int>::max())));
        driver.emplace(driveRaceBody<T>(std::move(body), workToken, state));
    }
    if (!state->settled)
        co_await qCoro(gate.get(), &RaceGate::settled);
    timer.stop();
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}

} // namespace detail

// One running job as its body sees it: the note it works on, its own cancel token, and the note writes,
// stages and stage texts that the runner keeps in order. Writes made after the job has ended are dropped.
class JobRun
{
public:
    JobRun(std::shared_ptr<const BackgroundJob> job, QPointer<BackgroundProcessingNotifier> owner, double msPerSecond)
        : m_job(std::move(job)), m_owner(std::move(owner)), m_msPerSecond(msPerSecond)
    {}

    const QString &noteId() const { return m_job->noteId; }
    const BackgroundJob &job() const { return *m_job; }
    const CancelToken &token() const { return m_token; }
    bool isEnded() const { return m_ended; }
    QString lastStage() const { return m_lastStage; }

    // Applies a change map (the note's JSON keys) to the note and waits for it.
    QCoro::Task<void> updateNote(QVariantMap changes);
    // Stage text and progress (clamped to 0..1); leaves `processing` alone. The note store applies it
    // before returning, so it needs no waiting.
    void setStage(const QString &stage, double progress);

    // Runs body(token) -> Task<T> within the limit; a cancel of the job fails it at once, also when the
    // job was cancelled before the stage began. On either, body's token fires so its work can stop.
    template<class T, class F>
    QCoro::Task<T> runStage(F body, double limitSeconds)
    {
        return detail::race<T>(std::move(body), toMs(limitSeconds), m_token, timeoutError(limitSeconds));
    }

    // Like runStage, but only the time limit ends it: for work that must not be cut short by a cancel.
    template<class T, class F>
    QCoro::Task<T> runStageIgnoringCancel(F body, double limitSeconds)
    {
        return detail::race<T>(std::move(body), toMs(limitSeconds), std::nullopt, timeoutError(limitSeconds));
    }

    qint64 toMs(double seconds) const { return qint64(seconds * m_msPerSecond); }

    // The stage text the body wrote last stays on the note after success (an end text of its own).
    void keepStageAfterSuccess() { m_keepStage = true; }

private:
    friend class BackgroundProcessingNotifier;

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
    bool m_keepStage = false;
    bool m_detached = false; // forgotten by cancelAll: no bookkeeping, no end texts
    QString m_lastStage;
};

} // namespace norvel
