/*
 * Pins the byte counts SyncPayloadEstimator gives notes for the chosen languages, and the rule for
 * which notes count as empty. Most cases subtract the base note's count, so the difference
 * isolates what one added field costs.
 */
#include "services/sync_payload_estimator.h"

#include <QTest>

using namespace norvel;

class SyncPayloadEstimatorTest : public QObject
{
    Q_OBJECT

private slots:
    void counts()
    {
        const QStringList src{QStringLiteral("__source__")};
        const MeetingNote base = MeetingNote({.id = QStringLiteral("a"), .transcript = QStringLiteral("héllo")});
        // "héllo" has 5 characters, but é takes 2 bytes in UTF-8, giving 6.
        QCOMPARE(SyncPayloadEstimator::estimateBytes({base}, src), qint64(6)); // UTF-8 bytes
        const qint64 b = SyncPayloadEstimator::estimateBytes({base}, src);

        const MeetingNote withPoint
            = base.copyWith({.points = QList<MeetingPoint>{{QStringLiteral("decision"), QStringLiteral("abc")}}});
        // A point of type "decision" with text "abc" adds 19 bytes, more than the 11 bytes of its
        // two strings.
        QCOMPARE(SyncPayloadEstimator::estimateBytes({withPoint}, src) - b, qint64(19));
        const MeetingNote withTag = base.copyWith({.tags = QStringList{QStringLiteral("abc")}});
        // The tag "abc" adds 7 bytes, 4 more than its text.
        QCOMPARE(SyncPayloadEstimator::estimateBytes({withTag}, src) - b, qint64(7));
        const MeetingNote titled = base.copyWith({.title = std::optional<QString>(QStringLiteral("ab")),
                                                  .summary = std::optional<QString>(QStringLiteral("😀")),
                                                  .participants = QStringList{QStringLiteral("x")},
                                                  .category = QStringLiteral("standup")});
        // Title "ab" is 2 bytes, the emoji summary is 4 bytes in UTF-8, and participant "x" costs
        // 5, its 1 byte plus 4.
        QCOMPARE(SyncPayloadEstimator::estimateBytes({titled}, src) - b, qint64(2 + 4 + 5)); // category not counted

        NoteVariant ja;
        ja.transcript = QStringLiteral("abcd");
        ja.title = QStringLiteral("t");
        ja.participants = {QStringLiteral("not counted")};
        ja.tags = {QStringLiteral("x")};
        const MeetingNote translated
            = base.copyWith({.transcriptsByLang = OrderedMap<QString>{{QStringLiteral("ja"), QStringLiteral("zzzz")}},
                             .variantsByLang = OrderedMap<NoteVariant>{{QStringLiteral("ja"), ja}}});
        // With only __source__ chosen, translated transcripts and variants add nothing.
        QCOMPARE(SyncPayloadEstimator::estimateBytes({translated}, src), b);
        QCOMPARE(
            SyncPayloadEstimator::estimateBytes({translated}, {QStringLiteral("__source__"), QStringLiteral("ja")}),
            b + 4 + 1 + 5);
        // Choosing ja alone drops the original's 6 transcript bytes and leaves 10.
        QCOMPARE(SyncPayloadEstimator::estimateBytes({translated}, {QStringLiteral("ja")}), qint64(10));

        // Local-only and empty notes are not counted; a note without id is.
        const MeetingNote localOnly = base.copyWith({.localOnly = true});
        const MeetingNote empty = MeetingNote(
            {.id = QStringLiteral("e"), .transcript = QStringLiteral(" "), .summary = QStringLiteral("  ")});
        const MeetingNote noId = MeetingNote({.transcript = QStringLiteral("xy")});
        // Only noId is counted, its transcript "xy" giving 2.
        QCOMPARE(SyncPayloadEstimator::estimateBytes({localOnly, empty, noId}, src), qint64(2));
    }

    void emptyRule()
    {
        // Whitespace-only text with nothing else is empty; a tag, a summary or a point, even one
        // with empty text, makes the note non-empty.
        QVERIFY(SyncPayloadEstimator::isEmptyNote(MeetingNote({.transcript = QStringLiteral(" \n")})));
        QVERIFY(!SyncPayloadEstimator::isEmptyNote(
            MeetingNote({.transcript = QStringLiteral(" "), .tags = {QStringLiteral("t")}})));
        QVERIFY(!SyncPayloadEstimator::isEmptyNote(
            MeetingNote({.transcript = QStringLiteral(" "), .summary = QStringLiteral("s")})));
        QVERIFY(!SyncPayloadEstimator::isEmptyNote(
            MeetingNote({.transcript = QStringLiteral(" "), .points = {{QStringLiteral("action"), QString()}}})));
    }
};

QTEST_MAIN(SyncPayloadEstimatorTest)
#include "sync_payload_estimator_test.moc"
