/*
 * Checks how PointGroups::build sorts meeting points into per-type groups and trims each group by
 * a detail level. Each row builds its own group list, and each check reads only the `shown`
 * points, `countText()` and `colorOf()`. The first test covers trimming and damaged levels. The
 * second covers how unrecognised types fold into the "other" group and where they land in display
 * order.
 */
#include "presentation/memories/point_groups.h"

#include <QtTest>

using namespace norvel;

namespace {

// Builds n points of one type whose texts run "type 0", "type 1" and so on, so a test can tell
// which of them survived trimming.
QList<MeetingPoint> points(const QString &type, int n)
{
    QList<MeetingPoint> out;
    for (int i = 0; i < n; ++i)
        out.append({type, QStringLiteral("%1 %2").arg(type).arg(i)});
    return out;
}

} // namespace

class PointGroupsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Seven points at each level. "chosen" is the level picked and "generated" the level stored
    // with the notes. The expected counts fit the smaller of the two after the generated level is
    // held to 0..2. For example, -1 acts as 0, so 2 of 7 show, and 5 acts as 2, so the chosen 1
    // gives 5.
    void levelsTrimEachGroup_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("generated");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("count");
        QTest::newRow("essential") << 0 << 2 << 2 << "2/7";
        QTest::newRow("standard") << 1 << 2 << 5 << "5/7";
        // When nothing is cut, the count text is the bare total with no "/7".
        QTest::newRow("full") << 2 << 2 << 7 << "7";
        QTest::newRow("generated at essential, full chosen") << 2 << 0 << 2 << "2/7";
        QTest::newRow("damaged level -1") << 2 << -1 << 2 << "2/7";
        QTest::newRow("damaged level 5") << 1 << 5 << 5 << "5/7";
    }
    void levelsTrimEachGroup()
    {
        QFETCH(int, chosen);
        QFETCH(int, generated);
        QFETCH(int, shown);
        QFETCH(QString, count);
        const auto groups = PointGroups::build(points(QStringLiteral("action"), 7), chosen, generated);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].shown.size(), shown);
        QCOMPARE(groups[0].countText(), count);
        // Trimming keeps the head of the list in input order, so the first point survives at every
        // level.
        QCOMPARE(groups[0].shown.first().text, QStringLiteral("action 0"));
    }

    void unknownTypesCountAsOtherInDisplayOrder()
    {
        // One risk, one followup, two decisions and one other point, given in that order.
        QList<MeetingPoint> all = points(QStringLiteral("risk"), 1) + points(QStringLiteral("followup"), 1)
            + points(QStringLiteral("decision"), 2) + points(QStringLiteral("other"), 1);
        const auto groups = PointGroups::build(all, 2, 2);
        QStringList types;
        for (const auto &g : groups)
            types << g.type + QLatin1Char('=') + g.countText();
        // Groups come out in a fixed display order, not input order, and "risk" is folded into
        // "other", making it two.
        QCOMPARE(types, (QStringList{"decision=2", "followup=1", "other=2"}));
        // The folded risk point keeps its place ahead of the real "other" point because it came
        // first in the input.
        QCOMPARE(groups.last().shown.first().text, QStringLiteral("risk 0"));
        QCOMPARE(PointGroups::colorOf(QStringLiteral("risk")), PointGroups::colorOf(QStringLiteral("other")));
    }
};

QTEST_MAIN(PointGroupsTest)
#include "point_groups_test.moc"
