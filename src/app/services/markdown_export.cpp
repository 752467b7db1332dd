/*
 * Turns a note into UTF-8 Markdown bytes by handing it to the shared note text builder.
 */
#include "services/markdown_export.h"

#include "services/note_text_export.h"

namespace norvel {

QByteArray MarkdownExport::write(const MeetingNote &note, const DateTime &)
{
    return NoteTextExport::buildMarkdown(note).toUtf8();
}

} // namespace norvel
