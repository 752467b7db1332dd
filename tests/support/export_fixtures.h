#pragma once

#include "data/models/meeting_note.h"

namespace norvel::test {

// The note the export tests share: a title full of punctuation, a date, 725.4 s, a category, two tags,
// an empty summary, one point of each type and one of an unknown type, two participants, two lines.
MeetingNote budgetNote();

} // namespace norvel::test
