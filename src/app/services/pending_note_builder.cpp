/*
 * Builds the placeholder MeetingNote for a recording that is still waiting for processing. Both
 * builders start from the same pending fields (category "other", processing set, detail level 2,
 * audio path, duration and record time) and then add a translated title, summary, transcript and a
 * single tag. Only endedSession records the transcription mode, and only recovered backdates
 * createdDate.
 */
#include "services/pending_note_builder.h"

#include "core/l10n/app_tr.h"
#include "core/utils/formatters.h"

namespace norvel {

namespace {
MeetingNote::Fields pendingFields(const std::optional<QString> &audioPath, double seconds, const DateTime &now)
{
    MeetingNote::Fields f;
    f.category = QStringLiteral("other");
    f.durationSeconds = seconds;
    f.recordedAt = now;
    f.localAudioPath = audioPath;
    f.processing = true;
    f.generatedDetailLevel = 2;
    return f;
}
} // namespace

MeetingNote PendingNoteBuilder::endedSession(const std::optional<QString> &audioPath, double seconds,
                                             TranscriptionMode mode, const DateTime &now)
{
    MeetingNote::Fields f = pendingFields(audioPath, seconds, now);
    f.transcript = AppTr::t(QStringLiteral("audioRecordingDuration")) + QStringLiteral(" \u2014 ")
        + formatBufferDuration(wholeSeconds(seconds));
    f.title = title(AppTr::t(QStringLiteral("recordingTitle")), now.month(), now.day(), now.hour(), now.minute());
    f.summary = AppTr::t(QStringLiteral("audioSessionRecorded"));
    f.tags = {QStringLiteral("recording")};
    f.transcriptionMode = transcriptionModeName(mode);
    return MeetingNote(f);
}

MeetingNote PendingNoteBuilder::recovered(const QString &audioPath, double seconds, const DateTime &recordedAt)
{
    MeetingNote::Fields f = pendingFields(audioPath, seconds, recordedAt);
    // Made now, but it stands for a recording of then: listed and counted with that month.
    f.createdDate = recordedAt;
    const QString recoveredText = AppTr::t(QStringLiteral("recoveredRecording"));
    // Unlike endedSession, the duration here is the plain whole-second count followed by "s", not
    // the buffer-duration format.
    f.transcript
        = recoveredText + QStringLiteral(" \u2014 ") + QString::number(wholeSeconds(seconds)) + QStringLiteral("s");
    f.title = title(recoveredText, recordedAt.month(), recordedAt.day(), recordedAt.hour(), recordedAt.minute());
    f.summary = AppTr::t(QStringLiteral("recoveredSummary"));
    f.tags = {QStringLiteral("recovered")};
    return MeetingNote(f);
}

QString PendingNoteBuilder::title(const QString &prefix, int month, int day, int hour, int minute)
{
    // Only the minute is zero-padded to two digits. For month 3, day 7, 9:05 this gives "<prefix>
    // 3/7 9:05"; month, day and hour are never padded.
    return prefix + QStringLiteral(" %1/%2 %3:%4").arg(month).arg(day).arg(hour).arg(minute, 2, 10, QLatin1Char('0'));
}

} // namespace norvel
