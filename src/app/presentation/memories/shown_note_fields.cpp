#include "presentation/memories/shown_note_fields.h"

namespace norvel {

ShownNoteFields ShownNoteFields::of(const MeetingNote &note, const std::optional<QString> &selectedLang)
{
    ShownNoteFields s{note.title(), note.summary(), note.points(), note.participants(), note.tags(), note.category()};
    const NoteVariant *v = selectedLang ? note.variantsByLang().value(*selectedLang) : nullptr;
    if (!v)
        return s;
    s.variantSelected = true;
    s.untranslatedVariant = !v->structuredTranslated;
    if (v->title)
        s.title = v->title;
    if (v->summary)
        s.summary = v->summary;
    // The record keeps a version's lists and category as plain values; an empty one counts as absent.
    if (!v->points.isEmpty())
        s.points = v->points;
    if (!v->participants.isEmpty())
        s.participants = v->participants;
    if (!v->tags.isEmpty())
        s.tags = v->tags;
    if (!v->category.isEmpty())
        s.category = v->category;
    return s;
}

} // namespace norvel
