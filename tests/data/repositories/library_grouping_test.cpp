/*
 * Checks LibraryGrouping::build, which turns the visible, date-ordered note list into a flat list
 * of items. The list has a pinned header with the pinned notes, then the current month's notes
 * with no header, then dateless notes, then one header per other month. A month lists its notes
 * only when its key is in the expanded set. The picture helper flattens each result into tokens,
 * so a case is compared as a single list, and pinnedCount and monthCounts are checked alongside. A
 * fixed clock in March 2026 decides which month is current, and monthKey's padding and zone are
 * tested directly.
 */
#include "data/repositories/library_grouping.h"

#include <QtTest>

using namespace norvel;
using Kind = LibraryGrouping::Item::Kind;

namespace {

// Fixed clock: the current month is 2026-03.
const DateTime now = DateTime::local(2026, 3, 14, 10);

// Builds a minimal note. The optional recorded date lets one fixture have no createdDate but still
// carry a recordedAt.
MeetingNote note(const QString &id, std::optional<DateTime> created, bool pinned = false,
                 std::optional<DateTime> recorded = std::nullopt)
{
    return MeetingNote({.id = id,
                        .transcript = QStringLiteral("t"),
                        .recordedAt = recorded,
                        .pinned = pinned,
                        .createdDate = created});
}

// The visible list in the order the filter gives it (newest createdDate first, missing dates last).
QList<MeetingNote> fixture()
{
    // The notes cover these cases: a future month (May 2026), two pinned notes in different
    // months, two notes in the current month, a February pair, December, one note with no dates at
    // all, and one with only recordedAt (November 2025).
    return {
        note("future", DateTime::local(2026, 5, 2)),
        note("pin-old", DateTime::local(2026, 3, 10), true),
        note("cur-a", DateTime::local(2026, 3, 9)),
        note("cur-b", DateTime::local(2026, 3, 1)),
        note("feb-a", DateTime::local(2026, 2, 20)),
        note("pin-dec", DateTime::local(2025, 12, 24), true),
        note("feb-b", DateTime::local(2026, 2, 3)),
        note("dec", DateTime::local(2025, 12, 1)),
        note("dateless", std::nullopt),
        note("recorded-only", std::nullopt, false, DateTime::local(2025, 11, 5)),
    };
}

// "P" pinned header, "M:key" month header, else the note id.
QStringList picture(const LibraryGrouping::List &list, const QList<MeetingNote> &visible)
{
    // noteIndex indexes the list that was passed to build, so the same visible list must be passed
    // here. Each item becomes one token, so header order and note order are compared together.
    QStringList out;
    for (const auto &item : list.items) {
        if (item.kind == Kind::pinnedHeader)
            out << QStringLiteral("P");
        else if (item.kind == Kind::monthHeader)
            out << QStringLiteral("M:") + item.monthKey;
        else
            out << *visible.at(item.noteIndex).id();
    }
    return out;
}

} // namespace

class LibraryGroupingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void items_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expanded");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("pinned");
        // With nothing expanded, the list starts with P and both pinned notes, then cur-a and
        // cur-b under no header, then dateless, then closed headers for every other month. March
        // gets no header at all.
        QTest::newRow("start: other months closed")
            << "" << QStringList() << QStringList{"P",        "pin-old",   "pin-dec",   "cur-a",     "cur-b",
                                                  "dateless", "M:2026-05", "M:2026-02", "M:2025-12", "M:2025-11"}
            << 2;
        // The key 1999-01 matches no month and adds nothing. recorded-only is listed under
        // 2025-11, so a note without createdDate is grouped by its recordedAt. 2025-12 stays
        // closed, so dec is hidden.
        QTest::newRow("open groups list only their own notes")
            << "" << QStringList{"2026-02", "2025-11", "1999-01"}
            << QStringList{"P",         "pin-old", "pin-dec", "cur-a",     "cur-b",     "dateless",     "M:2026-05",
                           "M:2026-02", "feb-a",   "feb-b",   "M:2025-12", "M:2025-11", "recorded-only"}
            << 2;
        // A search of only blanks is treated like no search, so the pinned section stays.
        QTest::newRow("blank-only search keeps the pinned section")
            << "   " << QStringList() << QStringList{"P",        "pin-old",   "pin-dec",   "cur-a",     "cur-b",
                                                     "dateless", "M:2026-05", "M:2026-02", "M:2025-12", "M:2025-11"}
            << 2;
        // While searching there is no pinned header and pinnedCount is 0. pin-old joins the
        // current month ahead of cur-a, and pin-dec shows inside the opened 2025-12 group ahead of
        // dec.
        QTest::newRow("search: pinned notes placed by month")
            << " x " << QStringList{"2025-12"}
            << QStringList{"pin-old",   "cur-a",     "cur-b",   "dateless", "M:2026-05",
                           "M:2026-02", "M:2025-12", "pin-dec", "dec",      "M:2025-11"}
            << 0;
    }
    void items()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expanded);
        QFETCH(QStringList, items);
        QFETCH(int, pinned);
        const QList<MeetingNote> visible = fixture();
        // The expanded keys go in as a set, so their order in the row does not matter.
        const auto list = LibraryGrouping::build(visible, search, QSet<QString>(expanded.begin(), expanded.end()), now);
        QCOMPARE(picture(list, visible), items);
        QCOMPARE(list.pinnedCount, pinned);
    }

    // The counts include notes of closed groups. The current month has no entry because it has no
    // header. December counts 1 normally and 2 while searching, because the search puts pin-dec
    // back in its month.
    void headerCountsCountClosedAndOpenGroups()
    {
        const auto list = LibraryGrouping::build(fixture(), QString(), {}, now);
        QCOMPARE(list.monthCounts.value("2026-05"), 1);
        QCOMPARE(list.monthCounts.value("2026-02"), 2);
        QCOMPARE(list.monthCounts.value("2025-12"), 1); // the pinned December note is in the pinned section
        QCOMPARE(list.monthCounts.value("2025-11"), 1);
        QVERIFY(!list.monthCounts.contains("2026-03"));
        const auto searching = LibraryGrouping::build(fixture(), QStringLiteral("x"), {}, now);
        QCOMPARE(searching.monthCounts.value("2025-12"), 2);
    }

    // With no pinned note and nothing in the current month, the list opens directly on a month
    // header.
    void startsWithTheFirstMonthHeaderWhenNothingIsPinnedOrCurrent()
    {
        const QList<MeetingNote> visible{note("a", DateTime::local(2026, 1, 5)),
                                         note("b", DateTime::local(2025, 7, 5))};
        const auto list = LibraryGrouping::build(visible, QString(), {}, now);
        QCOMPARE(picture(list, visible), (QStringList{"M:2026-01", "M:2025-07"}));
    }

    void monthKeyIsZeroPaddedInTheDatesOwnZone()
    {
        // The year is padded to four digits, e.g. 987 becomes 0987. At 23:30 UTC on 31 January the
        // key stays 2026-01, so the date is not moved into the local zone first.
        QCOMPARE(LibraryGrouping::monthKey(DateTime::local(987, 3, 1)), QStringLiteral("0987-03"));
        // A UTC date is keyed by its UTC fields.
        QCOMPARE(LibraryGrouping::monthKey(DateTime::utc(2026, 1, 31, 23, 30)), QStringLiteral("2026-01"));
    }
};

QTEST_GUILESS_MAIN(LibraryGroupingTest)
#include "library_grouping_test.moc"
