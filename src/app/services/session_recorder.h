#pragma once

#include "core/utils/notifier.h"
#include "services/recording_state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <utility>

namespace norvel {

// The recorder a recording session drives: publishes what the capture screen shows and keeps the
// crash breadcrumbs of the running session.
class SessionRecorder : public Notifier<RecordingState>
{
public:
    using Notifier<RecordingState>::Notifier;

    // Never throws; a failed start leaves the state idle and sets lastError.
    [[nodiscard]] virtual QCoro::Task<void> startRecording() = 0;
    [[nodiscard]] virtual QCoro::Task<void> pauseRecording() = 0;
    [[nodiscard]] virtual QCoro::Task<void> resumeRecording() = 0;
    // The audio file; none in the live speech mode (its text goes into liveTranscript).
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> stopRecording() = 0;
    // Stops as stopRecording does but keeps the crash breadcrumbs, with the seconds recorded so far: the
    // next start turns the finished file into a note as it does for a session cut off by a crash.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> stopForNextStart() = 0;
    // Ends the session and deletes its audio file.
    [[nodiscard]] virtual QCoro::Task<void> cancelRecording() = 0;
    virtual void reset() = 0;
    virtual const std::optional<QString> &lastError() const = 0;

    // Reads and clears the breadcrumbs of a session cut off by a crash: its audio file and recorded
    // seconds, or (none, 0).
    [[nodiscard]] virtual QCoro::Task<std::pair<std::optional<QString>, int>> takeCrashBreadcrumbs() = 0;
};

} // namespace norvel
