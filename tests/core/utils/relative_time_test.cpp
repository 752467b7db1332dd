#include "core/utils/relative_time.h"

#include <QtTest>

using namespace norvel;

class RelativeTimeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void phrases_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("future") << qint64(-30) << "a moment ago";
        QTest::newRow("44 s") << qint64(44) << "a moment ago";
        QTest::newRow("60 s") << qint64(60) << "a minute ago";
        QTest::newRow("150 s rounds") << qint64(150) << "3 minutes ago";
        QTest::newRow("50 min") << qint64(3000) << "about an hour ago";
        QTest::newRow("5 h") << qint64(5 * 3600) << "5 hours ago";
        QTest::newRow("30 h") << qint64(30 * 3600) << "a day ago";
        QTest::newRow("10 d") << qint64(10 * 86400) << "10 days ago";
        QTest::newRow("45 d") << qint64(45 * 86400) << "about a month ago";
        QTest::newRow("100 d") << qint64(100 * 86400) << "3 months ago";
        QTest::newRow("400 d") << qint64(400 * 86400) << "about a year ago";
        QTest::newRow("1000 d") << qint64(1000 * 86400) << "3 years ago";
    }
    void phrases()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, phrase);
        const qint64 now = 1700000000000;
        QCOMPARE(relativeTimeAgo(now - seconds * 1000, now), phrase);
    }
};

QTEST_MAIN(RelativeTimeTest)
#include "relative_time_test.moc"
