#pragma once

#include "core/utils/date_time.h"
#include "data/models/meeting_note.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <optional>

namespace norvel {

// The library's filters, search ranking and tag statistics, as pure functions of a note list.
namespace noteSearch {

// Lower-cased words of a search text, split at runs of white space.
QStringList searchWords(const QString &query);

// Points of one note for the words (already lower-cased): title 10, any tag 8, category 6, summary 5,
// any point 4, any participant 3, transcript 1, each field once per word.
int score(const MeetingNote &note, const QStringList &words);
int score(const MeetingNote &note, const QByteArrayList &words); // words in their UTF-8 search form

// Starts making every note's lower-cased search text ahead of the first keystroke, on low-priority
// worker threads; returns at once.
void prepareSearchText(const QList<MeetingNote> &notes);

// Starred-only and exact-tag filters, then the ranked search: notes that match no word are dropped,
// the rest ordered by score, then newest creation first (none counts as 2000-01-01). Without words
// the filtered list keeps its order.
QList<MeetingNote> filterAndRank(const QList<MeetingNote> &notes, const QString &query, bool starredOnly,
                                 const std::optional<QString> &tag);

// Occurrences of each tag (a tag listed twice in a note counts twice).
QMap<QString, int> tagCounts(const QList<MeetingNote> &notes);
// Tags by count, highest first; equal counts by the tag's code units ascending.
QStringList tagsByUse(const QMap<QString, int> &counts);
// At most 30 tags of notes created (else recorded) less than 90 whole days before now, each occurrence
// weighing 1 - age/90; heaviest first, equal weights by the tag's code units.
QStringList recentTagVocabulary(const QList<MeetingNote> &notes, const DateTime &now);

} // namespace noteSearch
} // namespace norvel
