/*
 * Tests the note search helpers and the providers built on them. A fixed six-note library runs
 * through `filterAndRank` with query, starred-only and exact-tag filters. `score` is checked field
 * by field, including the long and ASCII transcript paths. Tag counting and ordering, and the age
 * window and cap of the recent-tag vocabulary, are checked next. Last, a live provider container
 * shows that the filtered notes, all-tags and vocabulary providers follow note creation, the query
 * and filter toggles, and a rebuilt notes list.
 */
#include "config/all_tags_notifier.h"
#include "config/filtered_notes_notifier.h"
#include "config/recent_tag_vocabulary_notifier.h"
#include "core/utils/clock.h"
#include "coro_test.h"
#include "data/repositories/note_search.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// The library the search table runs over, newest created first as the live list holds it.
QList<MeetingNote> library()
{
    // Fixed order matters: rows that expect the whole library, and the starred-only row, compare
    // against this order. "undated" has no creation date, and "old" is far older than the rest.
    return {
        MeetingNote({.id = "transcript-only",
                     .transcript = "the budget needs a review soon",
                     .createdDate = DateTime::local(2025, 3, 5)}),
        MeetingNote({.id = "title-tag",
                     .transcript = "nothing here",
                     .title = "Budget plan",
                     .tags = {"review-q3"},
                     .createdDate = DateTime::local(2025, 3, 4)}),
        MeetingNote({.id = "summary",
                     .transcript = "x",
                     .summary = "We set the budget.",
                     .starred = true,
                     .createdDate = DateTime::local(2025, 3, 3)}),
        MeetingNote({.id = "people",
                     .transcript = "x",
                     .points = {{"action", "Call Ana"}},
                     .participants = {"Ana Ruiz"},
                     .tags = {"work"},
                     .category = "client-call",
                     .createdDate = DateTime::local(2025, 3, 2)}),
        MeetingNote({.id = "undated", .transcript = "budget", .tags = {"Work"}}),
        MeetingNote({.id = "old", .transcript = "budget", .starred = true, .createdDate = DateTime::local(2001, 1, 1)}),
    };
}

// A note without an id shows as "-", so a missing id still gives a comparable entry instead of
// failing.
QStringList ids(const QList<MeetingNote> &notes)
{
    QStringList out;
    for (const auto &n : notes)
        out.append(n.id().value_or("-"));
    return out;
}

} // namespace

class NoteSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The clock is put back to real time after every test function, so an override cannot leak
    // into the next one.
    void cleanup() { Clock::reset(); }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("starredOnly");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("expected");
        // Taken from the library itself, so the no-query rows stay right if the library order
        // changes.
        const QStringList all = ids(library());
        QTest::newRow("no query keeps the order") << "" << false << "" << all;
        // Spaces, tabs and newlines alone count as an empty query: nothing is filtered and the
        // order is unchanged.
        QTest::newRow("blanks are no query") << " \t\n " << false << "" << all;
        // title 10 + tag 8 = 18 before transcripts (1 each); equal scores newest first, undated after 2000.
        QTest::newRow("two words score per field")
            << "budget review" << false << ""
            << QStringList{"title-tag", "summary", "transcript-only", "old", "undated"};
        // The query's case is folded, so "BUDGET" ranks exactly like "budget" in the row above.
        QTest::newRow("upper case query")
            << "BUDGET" << false << "" << QStringList{"title-tag", "summary", "transcript-only", "old", "undated"};
        // One matching word is enough: "zebra" and "yak" match nothing, and "ana" matches the
        // point and participant of "people".
        QTest::newRow("any of three words") << "zebra ana yak" << false << "" << QStringList{"people"};
        // "call" is found inside the category "client-call" and the point "Call Ana", and nowhere
        // else.
        QTest::newRow("category and point") << "call" << false << "" << QStringList{"people"};
        // The tag filter compares case-sensitively: "Work" keeps "undated" but not "people", whose
        // tag is "work".
        QTest::newRow("tag filter is exact") << "" << false << "Work" << QStringList{"undated"};
        // Unlike the tag filter, search text matches tags in any case, so both "work" and "Work"
        // are found.
        QTest::newRow("search finds tags in any case") << "Work" << false << "" << QStringList{"people", "undated"};
        // Starred-only keeps library order when there is no query.
        QTest::newRow("starred only") << "" << true << "" << QStringList{"summary", "old"};
        // "summary" scores 5 from its summary and "old" 1 from its transcript, so the ranking puts
        // "summary" first.
        QTest::newRow("starred and search") << "budget" << true << "" << QStringList{"summary", "old"};
        QTest::newRow("no match") << "quarterly" << false << "" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(bool, starredOnly);
        QFETCH(QString, tag);
        QFETCH(QStringList, expected);
        // An empty tag column stands for no tag filter and is passed as nullopt, not as an empty
        // string.
        const auto filter = tag.isEmpty() ? std::nullopt : std::optional<QString>(tag);
        QCOMPARE(ids(noteSearch::filterAndRank(library(), query, starredOnly, filter)), expected);
    }

    void scoresCountEachFieldOncePerWord()
    {
        const QList<MeetingNote> lib = library();
        // "budget" hits the title "Budget plan" (10), "review" hits the tag "review-q3" (8), and
        // the transcript "nothing here" adds nothing: 18.
        QCOMPARE(noteSearch::score(lib[1], noteSearch::searchWords("budget review")), 18);
        // Both words appear in the transcript, one point each: 1 + 1 = 2.
        QCOMPARE(noteSearch::score(lib[0], noteSearch::searchWords("budget review")), 2);
        QCOMPARE(noteSearch::score(lib[3], noteSearch::searchWords("ana")), 7); // point 4 + participant 3
        // The summary "We set the budget." is worth 5. The query is folded to lower case before
        // the match.
        QCOMPARE(noteSearch::score(lib[2], noteSearch::searchWords("BUDGET")), 5);

        // Long transcripts are pre-filtered by their three-byte sequences; the result must not change.
        const MeetingNote longOne(
            {.transcript = QString("filler words ").repeated(500) + "Größe NEEDLE", .title = "x"});
        // The word sits after 500 repetitions of filler, past any short prefix, and still scores
        // the transcript's single point.
        QCOMPARE(noteSearch::score(longOne, noteSearch::searchWords("needle")), 1);
        // A non-ASCII word matches the capitalised "Größe" in the text, so case folding also
        // covers non-ASCII letters.
        QCOMPARE(noteSearch::score(longOne, noteSearch::searchWords("größe")), 1);
        // "needles" is longer than anything in the text, so the pre-filter must reject it rather
        // than match it as a prefix.
        QCOMPARE(noteSearch::score(longOne, noteSearch::searchWords("needles")), 0);
        // Substring match per word: "rds" is inside "words" and "fil" inside "filler", so two
        // words give 1 + 1 = 2.
        QCOMPARE(noteSearch::score(longOne, noteSearch::searchWords("rds fil")), 2);
        // A two-letter word is shorter than the three-byte sequences, yet it is still found and is
        // not ruled out by the pre-filter.
        QCOMPARE(noteSearch::score(longOne, noteSearch::searchWords("ne")), 1);

        // An ASCII transcript is searched in place, its case folded as it is read.
        const MeetingNote ascii({.transcript = QString("Filler Words ").repeated(500) + "BudGet END", .title = "x"});
        const MeetingNote shortAscii({.transcript = "Zoom call", .title = "x"});
        // "rdsf" and "dsfi" score 0 because a space separates "Words" from the next "Filler".
        // "filler words budget" scores 3, one per word, and "GET" matches inside "BudGet".
        const QList<std::pair<QString, int>> cases{
            {"budget", 1}, {"end", 1}, {"ends", 0}, {"rdsf", 0}, {"dsfi", 0}, {"größe", 0}, {"filler words budget", 3},
            {"GET", 1}};
        for (const auto &[query, expected] : cases)
            QCOMPARE(noteSearch::score(ascii, noteSearch::searchWords(query)), expected);
        // Short ASCII transcripts take the same case folding: "ZOOM" finds "Zoom".
        QCOMPARE(noteSearch::score(shortAscii, noteSearch::searchWords("ZOOM")), 1);
        QCOMPARE(noteSearch::score(shortAscii, noteSearch::searchWords("call")), 1);
        // The space in "Zoom call" is kept, so the joined word finds nothing.
        QCOMPARE(noteSearch::score(shortAscii, noteSearch::searchWords("zoomcall")), 0);
    }

    void tagsByCount()
    {
        // "b" appears twice within the first note and "a" once in each note. Both count 2, so
        // every occurrence is counted, including duplicates within one note.
        const QList<MeetingNote> notes = {MeetingNote({.transcript = "t", .tags = {"b", "a", "b"}}),
                                          MeetingNote({.transcript = "t", .tags = {"a", "Z", "c"}})};
        const QMap<QString, int> counts = noteSearch::tagCounts(notes);
        QCOMPARE(counts.value("b"), 2);
        QCOMPARE(counts.value("a"), 2);
        // Higher counts come first. Ties follow the map's key order, where "a" precedes "b" and
        // "Z" precedes "c" by code point.
        QCOMPARE(noteSearch::tagsByUse(counts), (QStringList{"a", "b", "Z", "c"}));
    }

    void vocabularyWeighsByAge()
    {
        const DateTime now = DateTime::local(2025, 6, 1, 12);
        // Converts days to microseconds (86400e6 per day). A negative day count gives a date in
        // the future.
        auto daysAgo = [&](double d) { return now.addUs(qint64(-d * 86400e6)); };
        QList<MeetingNote> notes = {
            MeetingNote({.transcript = "t", .tags = {"shared", "today"}, .createdDate = daysAgo(0)}),
            MeetingNote({.transcript = "t", .tags = {"shared"}, .createdDate = daysAgo(45)}),
            MeetingNote({.transcript = "t", .tags = {"expired"}, .createdDate = daysAgo(90)}),
            MeetingNote({.transcript = "t", .tags = {"almost"}, .createdDate = daysAgo(89.9)}),
            MeetingNote({.transcript = "t", .tags = {"recorded"}, .recordedAt = daysAgo(10)}),
            MeetingNote({.transcript = "t", .tags = {"future"}, .createdDate = daysAgo(-3)}),
            MeetingNote({.transcript = "t", .tags = {"undated"}}),
        };
        // "expired" at 90 days is dropped but "almost" at 89.9 days stays. "shared" sums two notes
        // and comes first. "recorded" is dated by its recording time, "undated" is left out, and
        // the future note is not dropped.
        QCOMPARE(noteSearch::recentTagVocabulary(notes, now),
                 (QStringList{"shared", "future", "today", "recorded", "almost"}));

        QList<MeetingNote> many;
        // 31 tags against a 30-tag cap: thirty are dated now and t30 five days back, so t30 has
        // the lowest weight and is the one cut.
        for (int i = 0; i < 31; ++i)
            many.append(MeetingNote({.transcript = "t",
                                     .tags = {QString("t%1").arg(i, 2, 10, QChar('0'))},
                                     .createdDate = daysAgo(i == 30 ? 5 : 0)}));
        const QStringList top = noteSearch::recentTagVocabulary(many, now);
        QCOMPARE(top.size(), 30);
        QVERIFY(!top.contains("t30"));
        // Among the equal-weight tags created now, t00 comes first.
        QCOMPARE(top.first(), QStringLiteral("t00"));
    }

    void providersFollowTheListAndTheFilters()
    {
        // The repository is overridden to keep its files in a temporary directory, so the test
        // never touches the user's notes.
        QTemporaryDir dir;
        ProviderContainer c;
        c.overrideWith(meetingNoteRepositoryProvider,
                       [&](ProviderContainer &) { return std::make_shared<MeetingNoteRepository>(dir.path()); });
        // The filtered provider is read before the notes have loaded. Once they are ready it must
        // hold a value.
        FilteredNotesNotifier &filtered = c.read(filteredNotesProvider);
        runTask(c.read(meetingNotesProvider).ready());
        QVERIFY(filtered.state().hasValue());

        MeetingNotesNotifier &notes = c.read(meetingNotesProvider);
        runTask(notes.createNote(MeetingNote({.transcript = "alpha", .tags = {"sprint"}})));
        runTask(notes.createNote(MeetingNote({.transcript = "beta", .tags = {"planning", "sprint"}})));
        // "sprint" is on both notes and "planning" on one, so both lists put "sprint" first.
        QCOMPARE(c.read(allTagsProvider).state(), (QStringList{"sprint", "planning"}));
        QCOMPARE(c.read(recentTagVocabularyProvider).state(), (QStringList{"sprint", "planning"}));

        // The upper-case query still finds the note whose transcript is "alpha".
        c.read(searchQueryProvider).setState("ALPHA");
        QCOMPARE(filtered.state().value().size(), 1);
        c.read(searchQueryProvider).setState("");

        FilterTagNotifier &tag = c.read(filterTagProvider);
        // Toggling returns the resulting filter: the tag when it was off, nullopt when the same
        // tag is toggled again.
        QCOMPARE(tag.toggle("sprint"), std::optional<QString>("sprint"));
        QCOMPARE(tag.toggle("sprint"), std::nullopt);
        // Sets "sprint" again, so the next toggle shows that a different tag replaces the current
        // one instead of clearing it.
        tag.toggle("sprint");
        QCOMPARE(tag.toggle("planning"), std::optional<QString>("planning"));
        // Only "beta" carries "planning".
        QCOMPARE(filtered.state().value().size(), 1);
        tag.set(std::nullopt);
        // The toggle returns the new starred-only state. No note here is starred, so the filtered
        // list empties.
        QCOMPARE(c.read(filterStarredProvider).toggle(), true);
        QVERIFY(filtered.state().value().isEmpty());
        c.read(filterStarredProvider).toggle();

        // A rebuilt list (the wipe invalidates it) is followed.
        c.invalidate(meetingNotesProvider);
        // Invalidation drops the notifier, so the test waits until a new one exists before
        // awaiting it.
        QTRY_VERIFY(c.exists(meetingNotesProvider));
        runTask(c.read(meetingNotesProvider).ready());
        runTask(c.read(meetingNotesProvider).createNote(MeetingNote({.transcript = "gamma", .tags = {"new"}})));
        // The filtered list follows the rebuilt notifier: alpha and beta are still on disk, plus
        // gamma, for 3.
        QTRY_COMPARE(filtered.state().value().size(), 3);
        // "new" and "planning" both count 1 and fall in name order after "sprint".
        QCOMPARE(c.read(allTagsProvider).state(), (QStringList{"sprint", "new", "planning"}));
    }
};

// The search tests need no widgets, so a non-GUI application is enough.
QTEST_GUILESS_MAIN(NoteSearchTest)
#include "note_search_test.moc"
