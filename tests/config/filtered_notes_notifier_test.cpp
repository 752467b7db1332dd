/*
 * Checks that FilteredNotesNotifier and TagCountsNotifier, after one note is rewritten in place,
 * hold exactly what noteSearch::filterAndRank and noteSearch::tagCounts give over the whole live
 * list. Each row sets a search query, starred filter and tag filter, then picks a note and a kind
 * of change that moves it into, out of or within the result. The change is written three times, as
 * a job's ticks would be, before both the id order and the full note values are compared.
 */
#include "config/filtered_notes_notifier.h"
#include "config/tag_counts_notifier.h"
#include "coro_test.h"
#include "data/repositories/note_search.h"
#include "library_fixture.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// The transcript is derived from the id, and the creation time lies ageMinutes in the past, so a
// smaller age means a newer note.
MeetingNote note(const QString &id, int ageMinutes, const QString &title, const QString &summary, bool starred,
                 QStringList tags)
{
    return MeetingNote({.id = id,
                        .transcript = QStringLiteral("words of ") + id,
                        .title = title,
                        .summary = summary,
                        .tags = tags,
                        .starred = starred,
                        .createdDate = minutesAgo(ageMinutes)});
}

// A note without an id maps to an empty string, keeping the lists aligned position by position.
QStringList idsOf(const QList<MeetingNote> &notes)
{
    QStringList out;
    for (const MeetingNote &n : notes)
        out << n.id().value_or(QString());
    return out;
}

} // namespace

// A job rewrites one note at a time; whatever the change, the filtered list and the tag counts must be
// what filtering and counting the whole library again would give.
class FilteredNotesNotifierTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneNoteChangesAsIfRecomputed_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("starredOnly");
        QTest::addColumn<QString>("tag"); // empty: no tag filter
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("change");

        // change: 0 progress tick, 1 unstar, 2 star, 3 tags cleared, 4 title takes the word, 5 title loses it,
        // 6 tag added
        QTest::newRow("progress, no filter") << "" << false << ""
                                             << "b" << 0;
        QTest::newRow("unstarred under the starred filter") << "" << true << ""
                                                            << "a" << 1;
        QTest::newRow("starred under the starred filter") << "" << true << ""
                                                          << "c" << 2;
        QTest::newRow("last tag removed under its filter") << "" << false << "x"
                                                           << "a" << 3;
        QTest::newRow("tag added under its filter") << "" << false << "x"
                                                    << "c" << 6;
        QTest::newRow("progress while searching keeps the rank") << "alpha" << false << ""
                                                                 << "b" << 0;
        QTest::newRow("title takes the word: ranks higher") << "alpha" << false << ""
                                                            << "c" << 4;
        QTest::newRow("title loses the word: leaves") << "alpha" << false << ""
                                                      << "a" << 5;
        QTest::newRow("tag counts: new tag") << "" << false << ""
                                             << "b" << 6;
        QTest::newRow("tag counts: tags cleared") << "" << false << ""
                                                  << "a" << 3;
    }

    void oneNoteChangesAsIfRecomputed()
    {
        QFETCH(QString, query);
        QFETCH(bool, starredOnly);
        QFETCH(QString, tag);
        QFETCH(QString, id);
        QFETCH(int, change);

        // a is starred with tags x and y and "alpha" in its title; b has alpha only in its
        // summary; c has neither alpha nor tags; d is starred, tagged x, with alpha in title and
        // summary.
        LibraryFixture lib({note("a", 1, "alpha plan", "notes", true, {"x", "y"}),
                            note("b", 2, "review", "alpha in the summary", false, {"y"}),
                            note("c", 3, "budget", "money", false, {}),
                            note("d", 4, "retro alpha", "alpha again", true, {"x"})});
        ProviderContainer &c = *lib.container;
        c.read(searchQueryProvider).setState(query);
        if (starredOnly)
            c.read(filterStarredProvider).toggle();
        // An empty tag column means no tag filter, passed as nullopt rather than as an empty tag.
        c.read(filterTagProvider).set(tag.isEmpty() ? std::nullopt : std::optional<QString>(tag));
        FilteredNotesNotifier &filtered = c.read(filteredNotesProvider);
        TagCountsNotifier &counts = c.read(tagCountsProvider);
        QVERIFY(filtered.state().hasValue());

        // Copied before any update, so case 6 extends the note's original tags.
        const MeetingNote before = *lib.note(id);
        MeetingNote::Changes changes;
        switch (change) {
        case 0:
            // Only processing fields change; the note must keep its position and, while searching,
            // its rank.
            changes
                = {.processing = true, .processingStage = QStringLiteral("Transcribing"), .processingProgress = 0.4};
            break;
        case 1:
            changes = {.starred = false};
            break;
        case 2:
            changes = {.starred = true};
            break;
        case 3:
            changes = {.tags = QStringList()};
            break;
        case 4:
            changes = {.title = QStringLiteral("alpha alpha")};
            break;
        case 5:
            // a's summary has no alpha, so with the title plain it matches nothing and must leave
            // the search result.
            changes = {.title = QStringLiteral("plain"), .summary = QStringLiteral("plain")};
            break;
        case 6:
            // Adds x and a tag no note has yet: under the x filter c enters the list, and without
            // filters the counts gain a new entry.
            changes = {.tags = QStringList(before.tags()) << QStringLiteral("x") << QStringLiteral("new")};
            break;
        }
        // A few ticks, as a job would write them.
        for (int i = 0; i < 3; ++i) {
            if (change == 0)
                changes.processingProgress = 0.4 + i / 10.0;
            runTask(lib.notes().updateNote(id, changes));
        }

        // The expected result is recomputed from the repository's list after all three writes.
        const QList<MeetingNote> live = *lib.notes().state().valueOrNull();
        const QList<MeetingNote> expected = noteSearch::filterAndRank(
            live, query, starredOnly, tag.isEmpty() ? std::nullopt : std::optional<QString>(tag));
        QCOMPARE(idsOf(filtered.state().value()), idsOf(expected));
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY(filtered.state().value().at(i) == expected.at(i)); // the new values, not the old
        QCOMPARE(counts.state(), noteSearch::tagCounts(live));
    }
};

QTEST_MAIN(FilteredNotesNotifierTest)
#include "filtered_notes_notifier_test.moc"
