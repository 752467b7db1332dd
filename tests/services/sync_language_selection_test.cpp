/*
 * Checks SyncLanguageSelection: the size levels at their byte boundaries, sync being disabled once
 * a note's estimate reaches the top level, and the language choices and tap behaviour of the
 * picker. withVersions builds a note with one variant per code, so the offered choices come from
 * the notes' variants.
 */
#include "services/sync_language_selection.h"

#include <QTest>

using namespace norvel;

namespace {
// Every variant carries the same short transcript; only the codes matter to these tests.
MeetingNote withVersions(const QStringList &codes)
{
    OrderedMap<NoteVariant> variants;
    for (const QString &c : codes)
        variants.insert(c, NoteVariant{.transcript = QStringLiteral("t")});
    return MeetingNote({.id = QStringLiteral("n"), .transcript = QStringLiteral("x"), .variantsByLang = variants});
}
} // namespace

class SyncLanguageSelectionTest : public QObject
{
    Q_OBJECT

private slots:
    void sizeLevels_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("level");
        // The rows sit one byte on each side of both thresholds: near starts at 16777216 and over
        // at 20971520.
        QTest::newRow("16,777,215") << qint64(16777215) << int(SyncLanguageSelection::SizeLevel::normal);
        QTest::newRow("16,777,216") << qint64(16777216) << int(SyncLanguageSelection::SizeLevel::near);
        QTest::newRow("20,971,519") << qint64(20971519) << int(SyncLanguageSelection::SizeLevel::near);
        QTest::newRow("20,971,520") << qint64(20971520) << int(SyncLanguageSelection::SizeLevel::over);
    }
    void sizeLevels()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, level);
        QCOMPARE(int(SyncLanguageSelection::levelFor(bytes)), level);
    }

    void overTheCapDisablesSync()
    {
        // An ASCII transcript estimates one byte per character, so 20971520 characters reach over
        // and one fewer still fits.
        const MeetingNote big({.id = QStringLiteral("b"), .transcript = QString(20971520, QLatin1Char('a'))});
        QVERIFY(!SyncLanguageSelection({big}, {QStringLiteral("__source__")}).canSync());
        const MeetingNote fits({.id = QStringLiteral("b"), .transcript = QString(20971519, QLatin1Char('a'))});
        QVERIFY(SyncLanguageSelection({fits}, {QStringLiteral("__source__")}).canSync());
    }

    void choicesAndTaps()
    {
        SyncLanguageSelection s(
            {withVersions({QStringLiteral("xx"), QStringLiteral("ja")}), withVersions({QStringLiteral("de")})},
            {QStringLiteral("ja"), QStringLiteral("gone")});
        // The original is always chosen when the sheet opens; a stored code no note has stays.
        QCOMPARE(s.selected(), (QStringList{"__source__", "ja", "gone"}));
        QStringList order;
        for (const auto &c : s.choices())
            order << c.code;
        // Codes from all notes are merged after __source__, in an order other than insertion: xx
        // was added before ja but comes last.
        QCOMPARE(order, (QStringList{"__source__", "de", "ja", "xx"})); // German, Japanese, XX
        // Tapping the original leaves it selected, while other codes toggle: ja goes off and de
        // comes on.
        s.tap(QStringLiteral("__source__"));
        QVERIFY(s.isSelected(QStringLiteral("__source__")));
        s.tap(QStringLiteral("ja"));
        QVERIFY(!s.isSelected(QStringLiteral("ja")));
        s.tap(QStringLiteral("de"));
        QVERIFY(s.isSelected(QStringLiteral("de")));

        // With no notes and no stored codes, only the original is selected, and tapping it changes
        // nothing.
        SyncLanguageSelection only({}, {});
        QCOMPARE(only.selected(), QStringList{"__source__"});
        only.tap(QStringLiteral("__source__"));
        QCOMPARE(only.selected(), QStringList{"__source__"});
    }
};

QTEST_MAIN(SyncLanguageSelectionTest)
#include "sync_language_selection_test.moc"
