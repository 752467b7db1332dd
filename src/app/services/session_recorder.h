#pragma once

#include "core/utils/date_time.h"
#include "core/utils/notifier.h"
#include "services/recording_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace norvel {

// A recording left for the next start to make a note of: its file, the seconds its record holds, and
// when it began (none in records written by earlier builds).
struct InterruptedRecording
{
    QString path = {};
    int seconds = 0;
    std::optional<DateTime> startedAt = {};

    bool operator==(const InterruptedRecording &) const = default;
};

// The records a start finds; `failed` when the keychain did not answer, so there may be more.
struct RecordsRead
{
    QList<InterruptedRecording> records = {};
    bool failed = false;
};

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
    // The audio file; none in the live speech mode (its text goes into liveTranscript). The session's
    // record stays until release(): its note is not on disk yet.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> stopRecording() = 0;
    // Stops as stopRecording does and parks the record, with the seconds recorded so far: the next start
    // turns the finished file into a note as it does for a session cut off by a crash.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> stopForNextStart() = 0;
    // Ends the session, deletes its audio file and its record.
    [[nodiscard]] virtual QCoro::Task<void> cancelRecording() = 0;
    virtual void reset() = 0;
    virtual const std::optional<QString> &lastError() const = 0;

    // Keeps the record of a stopped session for the next start, apart from the running session's
    // breadcrumbs, so a later session cannot replace it.
    [[nodiscard]] virtual QCoro::Task<void> park(InterruptedRecording recording) = 0;
    // The records of this data folder's recordings left for a start: those parked and the breadcrumbs.
    // They stay until released; a record of this folder that names no recording goes, and records of
    // other folders are left alone.
    [[nodiscard]] virtual QCoro::Task<RecordsRead> readRecords() = 0;
    // The recording's note is on disk: its record goes, wherever it is kept.
    [[nodiscard]] virtual QCoro::Task<void> release(QString path) = 0;
};

} // namespace norvel
