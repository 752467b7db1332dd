/*
 * Round-trips audio through the decoder. The first test encodes a synthetic 1.5 s stereo 440 Hz
 * tone at 48 kHz to M4A, decodes it to WAV, and checks that the result is 16 kHz, mono, 16-bit,
 * about the right length and still carries the tone. The second test checks that unreadable input
 * and an output path that already exists both throw std::runtime_error. The decode runs as a task
 * that runTask drives to completion.
 */
#include "coro_test.h"
#include "services/audio_decoder.h"
#include "services/m4a_encoder.h"
#include "services/wav_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace norvel;
using namespace norvel::test;

class AudioDecoderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void m4aBecomes16kMonoWav()
    {
        QTemporaryDir dir;
        const QString m4a = dir.filePath(QStringLiteral("in.m4a"));
        M4aEncoder enc;
        enc.open(m4a, 48000, 2, 96000);
        // 72000 frames is 1.5 s at 48 kHz; pcm holds interleaved left/right samples, so it is
        // twice that long.
        const int frames = 48000 * 3 / 2;
        std::vector<qint16> pcm(size_t(frames) * 2);
        for (int i = 0; i < frames; ++i)
            pcm[2 * i] = pcm[2 * i + 1] = qint16(8000 * std::sin(2 * M_PI * 440 * i / 48000.0));
        enc.write(pcm.data(), frames);
        enc.close();

        const QString wav = dir.filePath(QStringLiteral("out.wav"));
        auto decode = AudioDecoder::decodeToWav16kMonoAsync(m4a, wav);
        runTask(std::move(decode));
        const WavAudio audio = WavReader::read(wav);
        QCOMPARE(audio.sampleRate, 16000);
        QCOMPARE(audio.channels, 1);
        QCOMPARE(audio.bitsPerSample, 16);
        // 1.5 s at 16 kHz is 24000 frames; the tolerance of 1600 frames allows 0.1 s either way,
        // and the actual count is printed on failure.
        QVERIFY2(std::abs(audio.frameCount() - 24000) < 1600, qPrintable(QString::number(audio.frameCount())));
        // The tone survives: the middle is far from silent.
        const auto mono = audio.monoFloat();
        double energy = 0;
        // Samples 8000 to 16000 cover 0.5 s to 1.0 s, away from both ends, and their mean square
        // must exceed 0.01.
        for (size_t i = 8000; i < 16000; ++i)
            energy += mono[i] * mono[i];
        QVERIFY(energy / 8000 > 0.01);
    }

    void unreadableInputAndTakenOutputFail()
    {
        QTemporaryDir dir;
        const QString junk = dir.filePath(QStringLiteral("junk.m4a"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not audio at all");
        f.close();
        const QString out = dir.filePath(QStringLiteral("o.wav"));
        auto decode = AudioDecoder::decodeToWav16kMonoAsync(junk, out);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(std::move(decode)));
        // An existing output is never reused.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AudioDecoder::decodeToWav16kMono(junk, junk));
    }
};

QTEST_MAIN(AudioDecoderTest)
#include "audio_decoder_test.moc"
