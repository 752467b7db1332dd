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
    QCoro::Task<RecordsRead> readRecords() override;
    QCoro::Task<void> release(QString path) override;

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
    // As the recorder keeps them: a session's breadcrumbs are written at its start, after what they held
    // is parked; they and parked records stay until released.
    std::optional<InterruptedRecording> breadcrumbs;
    QList<InterruptedRecording> parked;
    bool failReads = false; // the keychain does not answer
    int starts = 0;
    int stops = 0;
    int cancels = 0;

private:
    QCoro::Task<void> waitIfHeld(bool held);
    void parkNow(const InterruptedRecording &recording);
    void releaseNow(const QString &path);

    NotifierBase m_release;
    std::optional<QString> m_lastError;
};

} // namespace norvel::test
