/*
 * Exports the note as UTF-8 plain text. The export time is ignored.
 */
#include "services/text_file_export.h"

#include "services/note_text_export.h"

namespace norvel {

QByteArray TextFileExport::write(const MeetingNote &note, const DateTime &)
{
    return NoteTextExport::buildFullNoteText(note).toUtf8();
}

} // namespace norvel
