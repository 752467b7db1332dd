/*
 * Splits the visible notes into the library's sections by month. It works on a month number and
 * makes key text only once per group. build walks the visible list once: pinned notes go aside
 * unless searching, current-month notes stay without a header, and the rest are bucketed by month.
 * changedPositions tells when an existing list can be patched instead of rebuilt.
 */
#include "data/repositories/library_grouping.h"

#include <algorithm>
#include <map>

namespace norvel::LibraryGrouping {

namespace {

// year * 12 + month - 1: orders like the key text, and costs no text per note.
int monthNumber(const DateTime &date)
{
    return date.year() * 12 + date.month() - 1;
}

int monthNumberOf(const MeetingNote &note, int nowNumber)
{
    if (note.createdDate())
        return monthNumber(*note.createdDate());
    if (note.recordedAt())
        return monthNumber(*note.recordedAt());
    return nowNumber;
}

QString keyOfNumber(int number)
{
    // Divides back: 24302 gives year 2025 and month 24302 % 12 + 1 = 3, so "2025-03", both parts
    // padded with zeros.
    return QStringLiteral("%1-%2")
        .arg(number / 12, 4, 10, QLatin1Char('0'))
        .arg(number % 12 + 1, 2, 10, QLatin1Char('0'));
}

} // namespace

QString monthKey(const DateTime &date)
{
    return keyOfNumber(monthNumber(date));
}

QString monthKeyOf(const MeetingNote &note, const DateTime &now)
{
    return keyOfNumber(monthNumberOf(note, monthNumber(now)));
}

List build(const QList<MeetingNote> &visible, const QString &searchText, const QSet<QString> &expandedMonths,
           const DateTime &now)
{
    List out;
    const bool searching = !searchText.trimmed().isEmpty();
    const int currentNumber = monthNumber(now);
    QList<int> pinned;
    QList<int> current;
    std::map<int, QList<int>, std::greater<int>> groups; // newest month first
    for (int i = 0; i < visible.size(); ++i) {
        const MeetingNote &n = visible.at(i);
        // While searching, pinned notes lose their section and sort into their months like the
        // rest.
        if (n.pinned() && !searching) {
            pinned.append(i);
            continue;
        }
        const int number = monthNumberOf(n, currentNumber);
        if (number == currentNumber)
            current.append(i);
        else
            groups[number].append(i);
    }

    // Room for every note, every month header and the pinned header; closed months use less.
    out.items.reserve(visible.size() + qsizetype(groups.size()) + 1);
    out.pinnedCount = int(pinned.size());
    if (!pinned.isEmpty()) {
        out.items.append({Item::Kind::pinnedHeader, {}, -1});
        for (int i : pinned)
            out.items.append({Item::Kind::note, {}, i});
    }
    for (int i : current)
        out.items.append({Item::Kind::note, {}, i});
    for (const auto &[number, members] : groups) {
        const QString key = keyOfNumber(number);
        // Counted before the open check, so a closed month's header still shows how many notes it
        // holds.
        out.monthCounts.insert(key, int(members.size()));
        out.items.append({Item::Kind::monthHeader, key, -1});
        if (expandedMonths.contains(key))
            for (int i : members)
                out.items.append({Item::Kind::note, {}, i});
    }
    return out;
}

std::optional<QList<int>> changedPositions(const QList<MeetingNote> &before, const QList<MeetingNote> &after, int limit)
{
    if (before.size() != after.size())
        return std::nullopt;
    QList<int> out;
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (after.at(i).isSameValue(before.at(i)))
            continue;
        // The limit is checked before the append, so at most limit positions come back. A missing
        // or differing id at a changed position gives none.
        if (out.size() >= limit || !after.at(i).id() || after.at(i).id() != before.at(i).id())
            return std::nullopt;
        out.append(int(i));
    }
    return out;
}

} // namespace norvel::LibraryGrouping
