#include "data/repositories/library_grouping.h"

#include <algorithm>

namespace norvel::LibraryGrouping {

QString monthKey(const DateTime &date)
{
    return QStringLiteral("%1-%2").arg(date.year(), 4, 10, QLatin1Char('0')).arg(date.month(), 2, 10, QLatin1Char('0'));
}

QString monthKeyOf(const MeetingNote &note, const DateTime &now)
{
    if (note.createdDate())
        return monthKey(*note.createdDate());
    if (note.recordedAt())
        return monthKey(*note.recordedAt());
    return monthKey(now);
}

List build(const QList<MeetingNote> &visible, const QString &searchText, const QSet<QString> &expandedMonths,
           const DateTime &now)
{
    List out;
    const bool searching = !searchText.trimmed().isEmpty();
    const QString currentKey = monthKey(now);
    QList<int> pinned;
    QList<int> current;
    QHash<QString, QList<int>> groups;
    for (int i = 0; i < visible.size(); ++i) {
        const MeetingNote &n = visible.at(i);
        if (n.pinned() && !searching) {
            pinned.append(i);
            continue;
        }
        const QString key = monthKeyOf(n, now);
        if (key == currentKey)
            current.append(i);
        else
            groups[key].append(i);
    }
    QStringList keys = groups.keys();
    std::sort(keys.begin(), keys.end(), std::greater<QString>());

    out.items.reserve(visible.size() + keys.size() + 1);
    out.pinnedCount = int(pinned.size());
    if (!pinned.isEmpty()) {
        out.items.append({Item::Kind::pinnedHeader, {}, -1});
        for (int i : pinned)
            out.items.append({Item::Kind::note, {}, i});
    }
    for (int i : current)
        out.items.append({Item::Kind::note, {}, i});
    for (const QString &key : keys) {
        const QList<int> &members = groups.value(key);
        out.monthCounts.insert(key, int(members.size()));
        out.items.append({Item::Kind::monthHeader, key, -1});
        if (expandedMonths.contains(key))
            for (int i : members)
                out.items.append({Item::Kind::note, {}, i});
    }
    return out;
}

} // namespace norvel::LibraryGrouping
