#pragma once

#include "core/utils/date_time.h"
#include "data/models/meeting_note.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace norvel {

// The notes library's flat item sequence: the pinned section, the current month's notes without a
// header, then one header per other month, newest first, with its notes only while it is open.
namespace LibraryGrouping {

struct Item
{
    enum class Kind { pinnedHeader, monthHeader, note };
    Kind kind = Kind::note;
    QString monthKey; // month headers
    int noteIndex = -1; // notes: position in the visible list

    bool operator==(const Item &) const = default;
};

struct List
{
    QList<Item> items;
    int pinnedCount = 0;
    // Notes per month group, shown or not (the header badges).
    QHash<QString, int> monthCounts;
};

// "2026-03": from createdDate, else recordedAt, else now, each in its own time zone.
QString monthKeyOf(const MeetingNote &note, const DateTime &now);
QString monthKey(const DateTime &date);

// visible is the filtered list in its order; searching is decided by the trimmed search text.
List build(const QList<MeetingNote> &visible, const QString &searchText, const QSet<QString> &expandedMonths,
           const DateTime &now);

// Where two lists of the same notes in the same order hold a new value: the positions whose value
// differs (by identity) while the id stays. None when the lengths or an id differ, or more than
// limit positions changed: the caller then builds from scratch.
std::optional<QList<int>> changedPositions(const QList<MeetingNote> &before, const QList<MeetingNote> &after,
                                           int limit);

} // namespace LibraryGrouping

} // namespace norvel
