/*
 * Table test of the category lookup: each known key has a display label and a colour pair whose
 * background is the foreground colour at alpha 0x33 (51 of 255).
 */
#include "core/theme/category_colors.h"

#include <QtTest>

using namespace norvel;

class CategoryColorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("label");
        QTest::addColumn<uint>("background");
        QTest::addColumn<uint>("foreground");
        QTest::newRow("standup") << "standup"
                                 << "Standup" << 0x3360A5FAu << 0xFF60A5FAu;
        QTest::newRow("client-call") << "client-call"
                                     << "Client Call" << 0x33FBBF24u << 0xFFFBBF24u;
        QTest::newRow("brainstorm") << "brainstorm"
                                    << "Brainstorm" << 0x3334D399u << 0xFF34D399u;
        QTest::newRow("lecture") << "lecture"
                                 << "Lecture" << 0x33C084FCu << 0xFFC084FCu;
        QTest::newRow("1on1") << "1on1"
                              << "1:1" << 0x33F472B6u << 0xFFF472B6u;
        QTest::newRow("other") << "other"
                               << "Other" << 0x33A1A1AAu << 0xFFA1A1AAu;
        // An unknown key falls back to the other colours, but its label is the key exactly as
        // given.
        QTest::newRow("interview: other's colours, own label") << "interview"
                                                               << "interview" << 0x33A1A1AAu << 0xFFA1A1AAu;
        // The lookup is case-sensitive, so a capitalised key is unknown; its label is the key
        // itself, not a matched entry.
        QTest::newRow("case matters") << "Standup"
                                      << "Standup" << 0x33A1A1AAu << 0xFFA1A1AAu;
    }
    void table()
    {
        QFETCH(QString, category);
        QFETCH(QString, label);
        QFETCH(uint, background);
        QFETCH(uint, foreground);
        // Each row checks the label and both colours as packed ARGB values.
        QCOMPARE(categoryLabelFor(category), label);
        QCOMPARE(categoryColorFor(category).background.rgba(), background);
        QCOMPARE(categoryColorFor(category).foreground.rgba(), foreground);
    }
};

QTEST_GUILESS_MAIN(CategoryColorsTest)
#include "category_colors_test.moc"
