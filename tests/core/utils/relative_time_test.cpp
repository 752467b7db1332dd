/*
 * Checks relativeTimePhrase, which turns elapsed milliseconds into an English phrase. It also
 * checks relativeTimeSince, which measures from a stored DateTime to a given epoch time in
 * microseconds.
 */
#include "core/utils/relative_time.h"

#include <QtTest>

using namespace norvel;

class RelativeTimeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phrase_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // Rows sit on each side of a boundary. Under 45 s is a moment and under 90 s a minute.
        // After that come rounded minutes until 45 min, rounded hours until 24 h, a single day
        // until 48 h, days until 30 days, months until 365 days, then years.
        const qint64 s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
        // A negative elapsed time, meaning a date in the future, reads as a moment ago.
        QTest::newRow("future") << -5 * d << "a moment ago";
        QTest::newRow("30 s") << 30 * s << "a moment ago";
        QTest::newRow("44.999 s") << qint64(44999) << "a moment ago";
        QTest::newRow("45 s") << 45 * s << "a minute ago";
        QTest::newRow("89 s") << 89 * s << "a minute ago";
        QTest::newRow("90 s rounds to 2") << 90 * s << "2 minutes ago";
        QTest::newRow("44.9 min rounds up") << 44 * m + 54 * s << "45 minutes ago";
        QTest::newRow("45 min") << 45 * m << "about an hour ago";
        QTest::newRow("90 min half up") << 90 * m << "2 hours ago";
        QTest::newRow("23 h") << 23 * h << "23 hours ago";
        QTest::newRow("24 h") << 24 * h << "a day ago";
        QTest::newRow("47 h") << 47 * h << "a day ago";
        QTest::newRow("48 h") << 48 * h << "2 days ago";
        QTest::newRow("3 days") << 3 * d << "3 days ago";
        QTest::newRow("29.5 days half up") << 29 * d + 12 * h << "30 days ago";
        QTest::newRow("30 days") << 30 * d << "about a month ago";
        QTest::newRow("60 days") << 60 * d << "2 months ago";
        QTest::newRow("364 days") << 364 * d << "12 months ago";
        QTest::newRow("365 days") << 365 * d << "about a year ago";
        QTest::newRow("730 days") << 730 * d << "2 years ago";
        // 1277 days is 3.499 years, just under the half that would round to 4.
        QTest::newRow("1277 days") << 1277 * d << "3 years ago";
    }
    void phrase()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(relativeTimePhrase(ms), text);
    }

    void sinceStoredDate()
    {
        const DateTime then = DateTime::utc(2026, 3, 1, 12);
        // 3LL keeps the microsecond product, 259,200,000,000, in 64 bits; computed in int it would
        // overflow.
        QCOMPARE(relativeTimeSince(then, then.addUs(3LL * 86400 * 1000000).toEpochUs()), QStringLiteral("3 days ago"));
        QCOMPARE(relativeTimeSince(then, then.addUs(30LL * 1000000).toEpochUs()), QStringLiteral("a moment ago"));
    }
};

QTEST_GUILESS_MAIN(RelativeTimeTest)
#include "relative_time_test.moc"
