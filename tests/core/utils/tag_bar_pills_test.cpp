/*
 * Checks tagBarPills, which turns a list of tags and an optional tag filter into the pills of a
 * tag bar. Each result is drawn as a short line of text and compared with the expected line for
 * each data row. The rows fix the rules: no pills for no tags and no filter, and eight tag pills
 * then a count pill in the rows with more than eight tags. A filtered tag that would fall past the
 * eighth moves to the front, and a filtered tag that no note has still gets a pill.
 */
#include "core/utils/tag_bar_pills.h"

#include <QtTest>

using namespace norvel;

namespace {

// "All*", "#a", "#b*", "+4": a compact picture of the bar (* selected).
QString picture(const QList<TagPill> &pills)
{
    QStringList out;
    for (const TagPill &p : pills) {
        // The label depends on the kind: "All", the count of hidden tags as "+N" (a more pill
        // holding 4 draws "+4"), or the tag behind a hash.
        QString s = p.kind == TagPill::Kind::all ? QStringLiteral("All")
            : p.kind == TagPill::Kind::more      ? QStringLiteral("+%1").arg(p.more)
                                                 : QStringLiteral("#") + p.tag;
        if (p.selected)
            s += u'*';
        out << s;
    }
    // An empty pill list joins to an empty string, which is what the "no bar" row expects.
    return out.join(u' ');
}

QStringList tags(int n)
{
    QStringList t;
    // Builds "t1" up to "tn"; n of zero gives an empty list.
    for (int i = 1; i <= n; ++i)
        t << QStringLiteral("t%1").arg(i);
    return t;
}

} // namespace

class TagBarPillsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pills_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("bar");
        QTest::newRow("no tags, no filter: no bar") << QStringList() << QString() << "";
        QTest::newRow("exactly 8: no more pill") << tags(8) << QString() << "All* #t1 #t2 #t3 #t4 #t5 #t6 #t7 #t8";
        QTest::newRow("12, no filter") << tags(12) << QString() << "All* #t1 #t2 #t3 #t4 #t5 #t6 #t7 #t8 +4";
        // Nine tags with t9 filtered: t9 moves to the front, t1 to t7 follow to make eight tag
        // pills, and t8 is counted as "+1".
        QTest::newRow("9, filter on the 9th") << tags(9) << "t9"
                                              << "All #t9* #t1 #t2 #t3 #t4 #t5 #t6 #t7 +1";
        QTest::newRow("filter among the shown") << tags(3) << "t2"
                                                << "All #t1 #t2* #t3";
        // The filter matches case-sensitively, so only the lower-case pill is selected, and each
        // spelling keeps its own pill.
        QTest::newRow("case differs: two pills") << QStringList{"Work", "work"} << "work"
                                                 << "All #Work #work*";
        // The filtered tag was removed everywhere: the bar keeps the only control that clears it.
        QTest::newRow("filter on a tag no note has, others exist") << tags(2) << "gone"
                                                                   << "All #gone* #t1 #t2";
        QTest::newRow("filter on a tag no note has, none left") << QStringList() << "gone"
                                                                << "All #gone*";
    }
    void pills()
    {
        QFETCH(QStringList, tags);
        QFETCH(QString, filter);
        QFETCH(QString, bar);
        // A null string in the row means no filter; any other string, even an empty one, is passed
        // as a filter.
        const std::optional<QString> f = filter.isNull() ? std::nullopt : std::optional<QString>(filter);
        QCOMPARE(picture(tagBarPills(tags, f)), bar);
    }
};

QTEST_GUILESS_MAIN(TagBarPillsTest)
#include "tag_bar_pills_test.moc"
