/*
 * Checks NoteCardText, the strings shown on a note card. These are the chip and badges that count
 * decision and action points, the participants line, the duration label and the sessions line.
 * Each table-driven slot compares the produced string with the expected one for every row. In the
 * chip and badge rows, an empty expected string stands for no chip or no badge.
 */
#include "data/models/note_card_text.h"

#include <QtTest>

using namespace norvel;

namespace {

// Adds the given numbers of "decision" and "action" points, then one point for each extra type, so
// a row can set the counts and add types that must not count.
QList<MeetingPoint> points(int decisions, int actions, QStringList others = {})
{
    QList<MeetingPoint> p;
    for (int i = 0; i < decisions; ++i)
        p.append({QStringLiteral("decision"), QStringLiteral("d")});
    for (int i = 0; i < actions; ++i)
        p.append({QStringLiteral("action"), QStringLiteral("a")});
    for (const QString &t : others)
        p.append({t, QStringLiteral("x")});
    return p;
}

} // namespace

class NoteCardTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chipAndBadges_data()
    {
        QTest::addColumn<QList<MeetingPoint>>("points");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("actionsBadge");
        QTest::addColumn<QString>("decisionsBadge");
        // Each count and its word is isolated, so a right-to-left text keeps them together.
        const auto iso = [](const char *text) { return QChar(0x2068) + QString::fromUtf8(text) + QChar(0x2069); };
        // The chip puts decisions first, then actions, joined by a middle dot, with the singular
        // word for a count of one.
        QTest::newRow("1 decision, 3 actions") << points(1, 3) << iso("1 decision") + " \u00B7 " + iso("3 actions")
                                               << iso("3 actions") << iso("1 decision");
        QTest::newRow("2 decisions only") << points(2, 0) << iso("2 decisions") << "" << iso("2 decisions");
        QTest::newRow("1 action only") << points(0, 1) << iso("1 action") << iso("1 action") << "";
        // Points of other types give no chip and no badges.
        QTest::newRow("discussion only") << points(0, 0, {"discussion", "followup"}) << ""
                                         << ""
                                         << "";
        // Types count only when they match exactly.
        QTest::newRow("near misses") << points(0, 0, {"Action", "decisions", " action"}) << ""
                                     << ""
                                     << "";
    }
    void chipAndBadges()
    {
        QFETCH(QList<MeetingPoint>, points);
        QFETCH(QString, chip);
        QFETCH(QString, actionsBadge);
        QFETCH(QString, decisionsBadge);
        const auto c = NoteCardText::countPoints(points);
        QCOMPARE(NoteCardText::aiChipLabel(c.decisions, c.actions), chip);
        // A badge is only asked for when its count is above zero; the empty expectation stands for
        // no badge.
        QCOMPARE(c.actions > 0 ? NoteCardText::actionsBadge(c.actions) : QString(), actionsBadge);
        QCOMPARE(c.decisions > 0 ? NoteCardText::decisionsBadge(c.decisions) : QString(), decisionsBadge);
    }

    void participants_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << QStringList() << "";
        QTest::newRow("one") << QStringList{"Ann"} << "Ann";
        QTest::newRow("two") << QStringList{"A", "B"} << "A, B";
        // Past two names, only the first two are shown and the rest are counted: five names give
        // "Ann, Bo +3".
        QTest::newRow("three") << QStringList{"A", "B", "C"} << "A, B +1";
        QTest::newRow("five") << QStringList{"Ann", "Bo", "Cy", "Di", "Ed"} << "Ann, Bo +3";
    }
    void participants()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, line);
        QCOMPARE(NoteCardText::participantsLine(names), line);
    }

    void duration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        // 59.6 rounds to 60 seconds, which is shown as a minute and zero seconds rather than
        // "60s".
        QTest::newRow("59.6 rounds to a minute") << 59.6 << "1m 0s";
        QTest::newRow("45") << 45.0 << "45s";
        QTest::newRow("192") << 192.0 << "3m 12s";
        // 3900 seconds is 1 hour 5 minutes, shown without seconds.
        QTest::newRow("3900") << 3900.0 << "1h 5m";
        // Zero and negative durations give no label, compared here as an empty string.
        QTest::newRow("zero hides") << 0.0 << "";
        QTest::newRow("negative hides") << -3.0 << "";
    }
    void duration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, label);
        QCOMPARE(NoteCardText::durationLabel(seconds).value_or(QString()), label);
        // A missing duration gives no label at all.
        QVERIFY(!NoteCardText::durationLabel(std::nullopt));
    }

    void sessionsRecorded() { QCOMPARE(NoteCardText::sessionsRecorded(12), QStringLiteral("12 sessions recorded")); }
};

QTEST_GUILESS_MAIN(NoteCardTextTest)
#include "note_card_text_test.moc"
