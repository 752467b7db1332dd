/*
 * Checks monthLabel, which turns a "yyyy-MM" key into a month-and-year label in the given UI
 * language. It covers the label format per language, that Thai keeps the Gregorian year, and that
 * an invalid key comes back unchanged.
 */
#include "core/l10n/month_label.h"

#include <QtTest>

using namespace norvel;

class MonthLabelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void label_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("en") << "2026-03"
                            << "en"
                            << "March 2026";
        QTest::newRow("de") << "2026-03"
                            << "de"
                            << "März 2026";
        QTest::newRow("ja") << "2026-03"
                            << "ja"
                            << "2026年3月";
        // Also checks the last month of a year and the lowercase month name the French format
        // uses.
        QTest::newRow("fr, December") << "2025-12"
                                      << "fr"
                                      << "décembre 2025";
    }
    void label()
    {
        QFETCH(QString, key);
        QFETCH(QString, language);
        QFETCH(QString, label);
        QCOMPARE(monthLabel(key, language), label);
    }

    void thaiKeepsTheGregorianYear()
    {
        const QString th = monthLabel(QStringLiteral("2026-03"), QStringLiteral("th"));
        QVERIFY2(th.contains(QStringLiteral("2026")), qPrintable(th));
        // 2026 plus 543 gives 2569.
        QVERIFY2(!th.contains(QStringLiteral("2569")), qPrintable(th)); // the Buddhist year
    }

    void badKeyStaysAsItIs()
    {
        // Month 13 does not exist, so the key itself is returned rather than an empty or partial
        // label.
        QCOMPARE(monthLabel(QStringLiteral("2026-13"), QStringLiteral("en")), QStringLiteral("2026-13"));
    }
};

QTEST_GUILESS_MAIN(MonthLabelTest)
#include "month_label_test.moc"
