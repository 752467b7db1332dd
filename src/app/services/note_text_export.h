#pragma once

#include "data/models/meeting_note.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace norvel {

// The plain-text, Markdown, e-mail and clipboard renderings of a note, and the export file names.
// Every heading, label and footer here is fixed English.
class NoteTextExport
{
public:
    // The title, or "Meeting Note" when the note has none (an empty title stays empty).
    static QString displayTitle(const MeetingNote &note);
    // Local wall-clock time as YYYY-MM-DD HH:MM.
    static QString localDateText(const DateTime &time);
    // "45s", "12m 5s", "1h 5m"; none unless the duration is a number above 0.
    static std::optional<QString> durationText(const MeetingNote &note);
    static QString pointLabel(const QString &type);

    // Keeps ASCII letters and digits, lower case; a run of separators (white space, "_", "-", with what
    // was removed inside it) becomes one "_", or "-" when it held only dashes; none at either end.
    static QString sanitizeFileName(const QString &text);
    // The sanitised title (or "meeting_note"), cut to maxBaseNameLength so every suffix still fits the
    // file system's 255-byte name limit; "note_YYYY-MM-DD_HHMM" (local recording or creation time, else
    // "note") when the title keeps no letter or digit.
    static QString fileBaseName(const MeetingNote &note);
    static constexpr int maxBaseNameLength = 100;

    static QString buildFullNoteText(const MeetingNote &note);
    static QString buildMarkdown(const MeetingNote &note);
    static QString buildEmailBody(const MeetingNote &note);
    static QString buildSummaryShareText(const MeetingNote &note);
    static QString buildClipboardSummary(const MeetingNote &note);
    // Several notes' full texts, separated by a rule of 40 box-drawing dashes.
    static QString buildBatchText(const QList<MeetingNote> &notes);
    // mailto:?subject=…&body=… with both values encoded as URI components.
    static QUrl emailLink(const MeetingNote &note);
    // Encodes everything but ASCII letters, digits and - _ . ! ~ * ' ( ).
    static QByteArray encodeUriComponent(const QString &text);
};

} // namespace norvel
