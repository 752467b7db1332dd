#include "fake_session_recorder.h"

#include <QCoro/QCoroSignal>
#include <QFile>

#include <utility>

namespace norvel::test {

QCoro::Task<void> FakeSessionRecorder::startRecording()
{
    ++starts;
    m_lastError = startError;
    if (startError)
        co_return;
    if (audioPath) {
        QFile f(*audioPath);
        f.open(QIODevice::WriteOnly);
        breadcrumbs = InterruptedRecording{.path = *audioPath, .startedAt = DateTime::nowWithOffset()};
    }
    setState(state().copyWith({.recording = true, .paused = false, .elapsedSeconds = 0, .autoStopTriggered = false}));
}

QCoro::Task<void> FakeSessionRecorder::pauseRecording()
{
    setState(state().copyWith({.paused = true}));
    co_return;
}

QCoro::Task<void> FakeSessionRecorder::resumeRecording()
{
    setState(state().copyWith({.paused = false}));
    co_return;
}

QCoro::Task<std::optional<QString>> FakeSessionRecorder::stopRecording()
{
    ++stops;
    breadcrumbs.reset();
    co_await waitIfHeld(holdStop);
    setState(state().copyWith({.recording = false, .audioSeconds = audioSeconds}));
    co_return std::optional<QString>(audioPath); // a copy: the task would move from the member
}

QCoro::Task<std::optional<QString>> FakeSessionRecorder::stopForNextStart()
{
    std::optional<InterruptedRecording> kept = breadcrumbs;
    if (kept)
        kept->seconds = state().elapsedSeconds;
    auto stopping = stopRecording();
    const std::optional<QString> path = co_await std::move(stopping);
    breadcrumbs = kept;
    co_return path;
}

QCoro::Task<void> FakeSessionRecorder::cancelRecording()
{
    ++cancels;
    breadcrumbs.reset();
    co_await waitIfHeld(holdCancel);
    if (audioPath)
        QFile::remove(*audioPath);
    setState(state().copyWith({.recording = false, .paused = false, .elapsedSeconds = 0}));
}

QCoro::Task<void> FakeSessionRecorder::park(InterruptedRecording recording)
{
    parked.append(std::move(recording));
    co_return;
}

QCoro::Task<QList<InterruptedRecording>> FakeSessionRecorder::takeCrashBreadcrumbs()
{
    co_await waitIfHeld(holdBreadcrumbs);
    QList<InterruptedRecording> all = std::exchange(parked, {});
    if (breadcrumbs)
        all.append(*std::exchange(breadcrumbs, std::nullopt));
    co_return all;
}

void FakeSessionRecorder::releaseHeld()
{
    holdStop = false;
    holdCancel = false;
    holdBreadcrumbs = false;
    Q_EMIT m_release.changed();
}

void FakeSessionRecorder::advance(int seconds, bool autoStop)
{
    setState(state().copyWith({.elapsedSeconds = seconds, .autoStopTriggered = autoStop}));
}

QCoro::Task<void> FakeSessionRecorder::waitIfHeld(bool held)
{
    if (held)
        co_await qCoro(&m_release, &NotifierBase::changed);
}

} // namespace norvel::test
