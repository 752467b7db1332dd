#pragma once

#include "data/models/meeting_note.h"

#include <optional>

namespace norvel {

// What the screen shows of a note: a language version's fields where it has them, the note's own
// otherwise.
struct ShownNoteFields
{
    std::optional<QString> title;
    std::optional<QString> summary;
    QList<MeetingPoint> points;
    QStringList participants;
    QStringList tags;
    QString category;
    bool variantSelected = false;
    bool untranslatedVariant = false;

    static ShownNoteFields of(const MeetingNote &note, const std::optional<QString> &selectedLang);
};

} // namespace norvel
