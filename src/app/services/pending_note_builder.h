#pragma once

#include "core/utils/date_time.h"
#include "core/utils/transcription_mode.h"
#include "data/models/meeting_note.h"

#include <QString>

#include <optional>

namespace norvel {

// The note a recording stands in as until its job has processed it, with texts in the current UI
// language.
class PendingNoteBuilder
{
public:
    // The note of a session ended with End Session or the auto-stop; `seconds` may hold a fraction.
    static MeetingNote endedSession(const std::optional<QString> &audioPath, double seconds, TranscriptionMode mode,
                                    const DateTime &now = DateTime::nowLocal());
    // The note of a session found cut off by a crash at the next start; `seconds` may hold a fraction. It
    // is dated, and counted in the month, when it was recorded.
    static MeetingNote recovered(const QString &audioPath, double seconds, const DateTime &recordedAt);
    // "<prefix> M/D H:MM", the title of every note made before its transcript has one.
    static QString title(const QString &prefix, int month, int day, int hour, int minute);
};

} // namespace norvel
