/*
 * Table tests for four text formatters: durations in seconds, audio positions, byte sizes, and
 * cutting text to a number of UTF-16 units without splitting a character.
 */
#include "core/utils/formatters.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace norvel;

class FormattersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bufferDuration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0s";
        // Negative input is not clamped; it stays in the seconds form.
        QTest::newRow("negative") << qint64(-5) << "-5s";
        QTest::newRow("59") << qint64(59) << "59s";
        QTest::newRow("60") << qint64(60) << "1m 0s";
        QTest::newRow("192") << qint64(192) << "3m 12s";
        QTest::newRow("3599") << qint64(3599) << "59m 59s";
        // From one hour on, seconds are dropped: 3661 is 1 h 1 min 1 s and reads "1h 1m", and
        // 90000 / 3600 = 25 hours, with no day unit.
        QTest::newRow("3600") << qint64(3600) << "1h 0m";
        QTest::newRow("3661") << qint64(3661) << "1h 1m";
        QTest::newRow("3900") << qint64(3900) << "1h 5m";
        QTest::newRow("uncapped hours") << qint64(90000) << "25h 0m";
    }
    void bufferDuration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatBufferDuration(seconds), text);
    }

    void audioTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00";
        // Fractional seconds are cut, not rounded: 9.99 shows 0:09 and 61.5 shows 1:01.
        QTest::newRow("9.99") << 9.99 << "0:09";
        QTest::newRow("59.9") << 59.9 << "0:59";
        QTest::newRow("60") << 60.0 << "1:00";
        QTest::newRow("61.5") << 61.5 << "1:01";
        // 3725 = 62 × 60 + 5; minutes are not carried over into hours.
        QTest::newRow("minutes uncapped") << 3725.0 << "62:05";
        // NaN and infinity both fall back to the zero time.
        QTest::newRow("nan") << std::nan("") << "0:00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0:00";
    }
    void audioTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatAudioTime(seconds), text);
    }

    void fileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // 1280 / 1024 is exactly 1.25 and shows 1.3, while 1279 / 1024 ≈ 1.249 shows 1.2.
        QTest::newRow("1.25 KB ties up") << qint64(1280) << "1.3 KB";
        QTest::newRow("just below a tie") << qint64(1279) << "1.2 KB";
        QTest::newRow("1.25 MB ties up") << qint64(1310720) << "1.3 MB";
        // One byte short of 1 MB, so it stays in KB even though it rounds to 1024.0.
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        // MB is the largest unit: 2^31 / 2^20 = 2048.
        QTest::newRow("2 GiB") << qint64(2147483648LL) << "2048.0 MB";
        // (2^63 − 1) / 2^20 is just below 2^43 = 8796093022208, which the one-decimal form rounds
        // to.
        QTest::newRow("huge") << std::numeric_limits<qint64>::max() << "8796093022208.0 MB";
    }
    void fileSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatFileSize(bytes), text);
    }

    void textPrefix_data()
    {
        const QString smile = QStringLiteral("\U0001F600"); // one character, two UTF-16 units
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("shorter") << "abc" << 5 << "abc";
        QTest::newRow("exact") << "abcde" << 5 << "abcde";
        QTest::newRow("plain cut") << "abcdef" << 5 << "abcde";
        // max counts UTF-16 units: "abc" plus the pair makes 5 units, so the pair fits whole.
        QTest::newRow("pair ends at the cut") << ("abc" + smile + "x") << 5 << ("abc" + smile);
        // "abcd" takes 4 units and the pair would need units 5 and 6, so the pair is dropped
        // rather than split.
        QTest::newRow("pair across the cut") << ("abcd" + smile) << 5 << "abcd";
        QTest::newRow("pair across a cut of one") << (smile + "a") << 1 << "";
        // Three units hold one pair and half of the next, so only one pair is kept.
        QTest::newRow("only pairs") << (smile + smile + smile) << 3 << smile;
        // A high surrogate with no low partner after it is not a pair, so it counts as one unit
        // and is kept.
        QTest::newRow("lone high surrogate at the cut")
            << (QString("ab") + QChar(0xD83D) + "cd") << 3 << (QString("ab") + QChar(0xD83D));
        QTest::newRow("zero") << "abc" << 0 << "";
    }
    void textPrefix()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, prefix);
        QCOMPARE(norvel::textPrefix(text, max), prefix);
    }
};

QTEST_GUILESS_MAIN(FormattersTest)
#include "formatters_test.moc"
