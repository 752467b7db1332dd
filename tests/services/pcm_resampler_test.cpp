/*
 * Checks PcmResampler in three cases. A matching format passes bytes through in whole frames and
 * holds any partial frame for the next call. A 48 kHz stereo float stream comes out as 16 kHz mono
 * 16-bit samples with the right count and level. Unusable input formats are refused. Every test
 * calls open first, then convert any number of times, then optionally drain.
 */
#include "services/pcm_resampler.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace norvel;

class PcmResamplerTest : public QObject
{
    Q_OBJECT

    static QAudioFormat format(QAudioFormat::SampleFormat sample, int rate, int channels)
    {
        QAudioFormat f;
        f.setSampleFormat(sample);
        f.setSampleRate(rate);
        f.setChannelCount(channels);
        return f;
    }

private Q_SLOTS:
    void passthroughKeepsWholeFramesOnly()
    {
        PcmResampler r;
        QVERIFY(r.open(format(QAudioFormat::Int16, 16000, 1), 16000, 1));
        QVERIFY(r.isPassthrough());
        // Int16 mono frames are 2 bytes, so only "ab" of "abc" is whole and "c" is kept. The next
        // call puts it in front of "d" and returns "cd", which leaves drain nothing.
        QCOMPARE(r.convert(QByteArray("abc", 3)), QByteArray("ab"));
        QCOMPARE(r.convert(QByteArray("d", 1)), QByteArray("cd"));
        QCOMPARE(r.drain(), QByteArray());
    }

    // 48 kHz stereo float, fed in uneven pieces, comes out as a third as many 16 kHz mono samples.
    void convertsRateChannelsAndFormat()
    {
        PcmResampler r;
        QVERIFY(r.open(format(QAudioFormat::Float, 48000, 2), 16000, 1));
        QVERIFY(!r.isPassthrough());
        // One second of a 440 Hz sine at half scale. Both channels get the same value; i / 2 is
        // the frame index.
        std::vector<float> in(48000 * 2);
        for (size_t i = 0; i < in.size(); i += 2)
            in[i] = in[i + 1] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i / 2) / 48000));
        const QByteArray bytes(reinterpret_cast<const char *>(in.data()), qsizetype(in.size() * sizeof(float)));
        QByteArray out;
        // 1001 is odd and no multiple of the 8-byte stereo float frame, so the pieces split both
        // frames and samples.
        for (qsizetype at = 0; at < bytes.size(); at += 1001) // pieces that cut frames apart
            out += r.convert(bytes.mid(at, 1001));
        out += r.drain();
        QCOMPARE(out.size() % 2, 0);
        // 48000 input frames at a third of the rate give 16000 samples, with 64 samples of slack
        // either way.
        QVERIFY2(std::abs(out.size() / 2 - 16000) <= 64, qPrintable(QString::number(out.size() / 2)));
        const auto *s = reinterpret_cast<const qint16 *>(out.constData());
        qint16 peak = 0;
        for (qsizetype i = 0; i < out.size() / 2; ++i)
            peak = std::max<qint16>(peak, qint16(std::abs(s[i])));
        // Half of the 32767 full scale is about 16384, so the peak must land within roughly 2000
        // of it.
        QVERIFY2(peak > 14000 && peak < 18000, qPrintable(QString::number(peak))); // 0.5 of full scale
    }

    void unsupportedInputIsRefused()
    {
        PcmResampler r;
        QVERIFY(!r.open(format(QAudioFormat::Unknown, 48000, 2), 16000, 1));
        QVERIFY(!r.open(format(QAudioFormat::Float, 0, 2), 16000, 1));
        // After a refused open, convert yields nothing.
        QCOMPARE(r.convert(QByteArray(64, '\0')), QByteArray());
    }
};

QTEST_GUILESS_MAIN(PcmResamplerTest)
#include "pcm_resampler_test.moc"
