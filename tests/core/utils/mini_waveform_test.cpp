/*
 * Checks MiniWaveform's 30-bit hash, the bar bytes it derives from a seed string, and the height
 * factor each byte maps to.
 */
#include "core/utils/mini_waveform.h"

#include <QtTest>

using namespace norvel;

class MiniWaveformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bytes_data()
    {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QList<int>>("bytes");
        // The first four values are the bytes of hash("abc") = 0x2D131F5B, from low to high:
        // 0x5B=91, 0x1F=31, 0x13=19, 0x2D=45.
        QTest::newRow("abc") << "abc" << QList<int>{91, 31, 19, 45, 36};
        // An empty seed hashes to 0, which becomes 1.
        QTest::newRow("empty") << "" << QList<int>{1, 0, 0, 0, 0};
    }
    void bytes()
    {
        QFETCH(QString, seed);
        QFETCH(QList<int>, bytes);
        const auto got = MiniWaveform::bytes(seed);
        QCOMPARE(QList<int>(got.begin(), got.end()), bytes);
    }

    void hashIsThirtyBitsOfOneAtATime()
    {
        QCOMPARE(MiniWaveform::hash(QStringLiteral("abc")), quint32(0x2D131F5B));
        // Code units, not bytes: a character outside the BMP hashes as its two surrogates.
        QVERIFY(MiniWaveform::hash(QStringLiteral("\U0001F600")) < (1u << 30));
        // A 200-character string shows the result stays under 2^30 for long input too.
        for (const QString &s : {QStringLiteral("note-1"), QStringLiteral("日本語"), QString(200, u'x')})
            QVERIFY(MiniWaveform::hash(s) < (1u << 30));
    }

    void heightFactorSpansPointFourToOne()
    {
        QCOMPARE(MiniWaveform::heightFactor(0), 0.4);
        QCOMPARE(MiniWaveform::heightFactor(255), 1.0);
        // The factor is linear between the two ends: 0.4 + 0.6 × 91/255 ≈ 0.6141. It is checked
        // ×10 against 6.14 within 0.01.
        QVERIFY(qAbs(MiniWaveform::heightFactor(91) * 10 - 6.14) < 0.01);
    }
};

QTEST_GUILESS_MAIN(MiniWaveformTest)
#include "mini_waveform_test.moc"
