#pragma once

#include "services/session_recorder.h"

#include <optional>

namespace norvel::test {

// A recorder without a microphone whose stop, cancel and breadcrumb reads can be held until the test lets
// them finish.
class FakeSessionRecorder : public SessionRecorder
{
public:
    QCoro::Task<void> startRecording() override;
    QCoro::Task<void> pauseRecording() override;
    QCoro::Task<void> resumeRecording() override;
    QCoro::Task<std::optional<QString>> stopRecording() override;
    // Counted as a stop; the session's breadcrumbs stay, with its seconds.
    QCoro::Task<std::optional<QString>> stopForNextStart() override;
    QCoro::Task<void> cancelRecording() override;
    void reset() override { setState(RecordingState{}); }
    const std::optional<QString> &lastError() const override { return m_lastError; }
    QCoro::Task<void> park(InterruptedRecording recording) override;
    QCoro::Task<QList<InterruptedRecording>> takeCrashBreadcrumbs() override;

    // Lets every held stop, cancel and breadcrumb read finish.
    void releaseHeld();
    // The running session's seconds and the auto-stop flag, as the ticker would publish them.
    void advance(int seconds, bool autoStop = false);
    // The running session's file can take no more audio, as the recorder would report it.
    void failWriting(const QString &reason) { setState(state().copyWith({.writeFailure = reason})); }

    std::optional<QString> audioPath; // what a stop answers; created at start, deleted by a cancel
    std::optional<double> audioSeconds; // what a stop says the audio holds
    std::optional<QString> startError; // a start that fails with this message
    bool holdStop = false;
    bool holdCancel = false;
    bool holdBreadcrumbs = false; // as a locked keychain holds its answers
    // As the recorder keeps them: a session's breadcrumbs are written at its start, over any earlier
    // ones, and cleared by a stop or a cancel; parked records stay until taken.
    std::optional<InterruptedRecording> breadcrumbs;
    QList<InterruptedRecording> parked;
    int starts = 0;
    int stops = 0;
    int cancels = 0;

private:
    QCoro::Task<void> waitIfHeld(bool held);

    NotifierBase m_release;
    std::optional<QString> m_lastError;
};

} // namespace norvel::test
