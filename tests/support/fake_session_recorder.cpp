/*
 * Stands in for the session recorder with counters, scripted failures and hold flags that a test
 * sets directly. startRecording creates an empty file at audioPath and keeps breadcrumbs for the
 * running take; stop, cancel, park and release move entries into or out of parked, which
 * readRecords reports. Held calls wait on m_release until releaseHeld clears every hold.
 */
#include "fake_session_recorder.h"

#include <QCoro/QCoroSignal>
#include <QFile>

#include <algorithm>
#include <utility>

namespace norvel::test {

QCoro::Task<void> FakeSessionRecorder::startRecording()
{
    ++starts;
    m_lastError = startError;
    // The error becomes the last error and the state is left untouched, while starts still counts
    // the attempt.
    if (startError)
        co_return;
    if (audioPath) {
        QFile f(*audioPath);
        f.open(QIODevice::WriteOnly);
        // Starting on a different path parks the previous take first so it stays listed; the same
        // path only replaces the breadcrumbs.
        if (breadcrumbs && breadcrumbs->path != *audioPath)
            parkNow(*breadcrumbs);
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
    // The duration is copied before any hold, so a test sees it while stop is held. Stopping
    // leaves the breadcrumbs in place.
    if (breadcrumbs)
        breadcrumbs->seconds = state().elapsedSeconds;
    co_await waitIfHeld(holdStop);
    setState(state().copyWith({.recording = false, .audioSeconds = audioSeconds}));
    co_return std::optional<QString>(audioPath); // a copy: the task would move from the member
}

QCoro::Task<std::optional<QString>> FakeSessionRecorder::stopForNextStart()
{
    // Parking before the stop keeps the take listed in readRecords after the recorder moves on.
    if (breadcrumbs) {
        breadcrumbs->seconds = state().elapsedSeconds;
        parkNow(*breadcrumbs);
    }
    auto stopping = stopRecording();
    co_return co_await std::move(stopping);
}

QCoro::Task<void> FakeSessionRecorder::cancelRecording()
{
    ++cancels;
    co_await waitIfHeld(holdCancel);
    // Deletes the file and forgets both the breadcrumbs and any parked entry for that path.
    if (audioPath) {
        QFile::remove(*audioPath);
        releaseNow(*audioPath);
    }
    setState(state().copyWith({.recording = false, .paused = false, .elapsedSeconds = 0}));
}

QCoro::Task<void> FakeSessionRecorder::park(InterruptedRecording recording)
{
    parkNow(recording);
    co_return;
}

void FakeSessionRecorder::parkNow(const InterruptedRecording &recording)
{
    // Parking a path again replaces its entry and moves it to the end.
    parked.removeIf([&](const InterruptedRecording &r) { return r.path == recording.path; });
    parked.append(recording);
}

QCoro::Task<RecordsRead> FakeSessionRecorder::readRecords()
{
    co_await waitIfHeld(holdBreadcrumbs);
    RecordsRead read;
    read.failed = failReads;
    if (failReads)
        co_return read;
    read.records = parked;
    // The live breadcrumbs are added only when no parked entry has their path, so a take parked by
    // stopForNextStart is listed once.
    if (breadcrumbs
        && std::none_of(parked.cbegin(), parked.cend(), [&](const auto &r) { return r.path == breadcrumbs->path; }))
        read.records.append(*breadcrumbs);
    co_return read;
}

QCoro::Task<void> FakeSessionRecorder::release(QString path)
{
    releaseNow(path);
    co_return;
}

void FakeSessionRecorder::releaseNow(const QString &path)
{
    if (breadcrumbs && breadcrumbs->path == path)
        breadcrumbs.reset();
    parked.removeIf([&](const InterruptedRecording &r) { return r.path == path; });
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
    // The flag is read when the call starts. releaseHeld clears all flags and emits changed,
    // waking every waiter; setting a hold later does not stop a call that has already passed this
    // point.
    if (held)
        co_await qCoro(&m_release, &NotifierBase::changed);
}

} // namespace norvel::test
