#include "audio_fixtures.h"
#include "core/utils/platform_channels.h"
#include "coro_test.h"
#include "file_mode.h"
#include "log_capture.h"
#include "services/audio_convert_channel.h"
#include "services/m4a_encoder.h"
#include "services/media_codecs.h"
#include "services/wav_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace norvel;
using namespace norvel::test;

namespace {

constexpr double kBurstStart = 10.0; // the only sound in the sources: a tone from 10.0 s to 10.5 s
constexpr double kSourceSeconds = 20.0;

QByteArray burstPcm(int rate)
{
    QByteArray pcm = AudioFixtures::tone(kBurstStart, rate, 0);
    pcm += AudioFixtures::tone(0.5, rate, 0.5, 440);
    pcm += AudioFixtures::tone(kSourceSeconds - kBurstStart - 0.5, rate, 0);
    return pcm;
}

// Decoded as a player would (edit lists applied): 16 kHz mono samples.
QByteArray decode(const QString &path)
{
    QByteArray pcm;
    MediaCodecs *codecs = MediaCodecs::get();
    if (!codecs)
        return pcm;
    const QString why = codecs->decodeToPcm16kMono(path, [&pcm](const char *data, qint64 size) {
        pcm.append(data, size);
        return true;
    });
    return why.isEmpty() ? pcm : QByteArray();
}

double secondsOf(const QByteArray &pcm)
{
    return double(pcm.size() / 2) / 16000.0;
}

// Where the tone starts, in seconds from the start of the samples; -1 when there is none.
double onsetOf(const QByteArray &pcm)
{
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        if (std::abs(int(s[i])) > 4000)
            return double(i) / 16000.0;
    return -1;
}

QVariantMap cutArgs(const QString &in, const QString &out, QVariant start, QVariant end)
{
    return {{"inputPath", in}, {"outputPath", out}, {"startSec", start}, {"endSec", end}};
}

} // namespace

class AudioConvertChannelTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_m4a; // AAC as the recorder writes it: 44.1 kHz, fragmented
    QString m_wav;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QStringList leftovers() const { return QDir(m_dir.path()).entryList({"*.part"}, QDir::Files); }

private slots:
    void initTestCase()
    {
        QVERIFY2(MediaCodecs::get(), "the media module is needed here");
        m_m4a = path("recording_1.m4a");
        M4aEncoder enc;
        enc.open(m_m4a, 44100, 1, 96000);
        const QByteArray pcm = burstPcm(44100);
        enc.write(reinterpret_cast<const qint16 *>(pcm.constData()), int(pcm.size() / 2));
        enc.close();
        m_wav = path("recording_2.wav");
        WavWriter::writeFile(m_wav, 16000, 1, 16, burstPcm(16000));
    }

    // Chunks play exactly the requested seconds: the tone sits where it sits in the source, and the
    // lengths add up. AAC is copied; a WAV source is re-encoded.
    void cutsAtTheRequestedSeconds_data()
    {
        QTest::addColumn<bool>("fromWav");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("length");
        QTest::newRow("first seconds") << false << 0.0 << 5.0 << 5.0;
        QTest::newRow("around the tone") << false << 9.5 << 12.0 << 2.5;
        QTest::newRow("off the packet grid") << false << 9.987 << 10.613 << 0.626;
        QTest::newRow("to the end") << false << 12.3 << kSourceSeconds << kSourceSeconds - 12.3;
        QTest::newRow("end beyond the file") << false << 15.0 << 30.0 << -1.0; // as long as the source plays on
        QTest::newRow("wav around the tone") << true << 9.5 << 12.0 << 2.5;
    }
    void cutsAtTheRequestedSeconds()
    {
        QFETCH(bool, fromWav);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, length);
        const QString out = path(QString("m4a_chunk_1_%1.m4a").arg(QTest::currentDataTag()).replace(' ', '_'));
        {
            ScopedUmask typical(022);
            const QVariant answer
                = runTask(AudioConvertChannel::handle("segmentM4a", cutArgs(fromWav ? m_wav : m_m4a, out, start, end)));
            QCOMPARE(answer, QVariant(true));
        }
        QCOMPARE(fileMode(out), 0600);
        QCOMPARE(AudioFixtures::run("ffprobe",
                                    {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name",
                                     "-of", "csv=p=0", out}),
                 QString("aac"));
        // The start is exact for every reader. The end is exact in the file's edit list; a reader that
        // ignores the list's end (FFmpeg's, for one) plays at most the rest of the last AAC frame.
        const QByteArray pcm = decode(out);
        double frame = 1024.0 / (fromWav ? 16000 : 44100);
        if (length < 0) {
            length = secondsOf(decode(m_m4a)) - start;
            frame = 0;
        }
        QVERIFY2(secondsOf(pcm) > length - 0.001 && secondsOf(pcm) < length + frame + 0.001,
                 qPrintable(QString::number(secondsOf(pcm), 'f', 4)));
        const bool hasTone = start < kBurstStart + 0.5 && end > kBurstStart;
        if (hasTone)
            QVERIFY2(std::abs(onsetOf(pcm) - std::max(0.0, kBurstStart - start)) < 0.03,
                     qPrintable(QString::number(onsetOf(pcm), 'f', 4)));
        else
            QCOMPARE(onsetOf(pcm), -1.0);
        QVERIFY(leftovers().isEmpty());
    }

    // The finished recording is compressed to AAC in an M4A of the same length, private to the user;
    // an M4A left at the target by an earlier run is replaced.
    void convertsWavToM4a()
    {
        const QString out = path("recording_2.m4a");
        QFile stale(out);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("half a file");
        stale.close();
        {
            ScopedUmask typical(022);
            const QVariant answer = runTask(
                AudioConvertChannel::handle("convertWavToM4a", QVariantMap{{"inputPath", m_wav}, {"outputPath", out}}));
            QCOMPARE(answer, QVariant(true));
        }
        QCOMPARE(fileMode(out), 0600);
        QCOMPARE(AudioFixtures::run("ffprobe",
                                    {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name",
                                     "-of", "csv=p=0", out}),
                 QString("aac"));
        QVERIFY(QFileInfo(out).size() < QFileInfo(m_wav).size() / 2);
        const QByteArray pcm = decode(out);
        QVERIFY2(secondsOf(pcm) > kSourceSeconds - 0.001 && secondsOf(pcm) < kSourceSeconds + 0.065,
                 qPrintable(QString::number(secondsOf(pcm), 'f', 4)));
        QVERIFY(std::abs(onsetOf(pcm) - kBurstStart) < 0.03);
        QVERIFY(QFile::exists(m_wav)); // deleting it is the audio service's step
        QVERIFY(leftovers().isEmpty());
    }

    // Anything that goes wrong answers false with the reason logged, and leaves no file behind.
    void failuresAnswerFalse_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QString>("logged");
        const QString out = "m4a_chunk_9_0.m4a";
        QTest::newRow("missing input") << "segmentM4a" << cutArgs("missing.m4a", out, 0.0, 1.0) << "Input not found";
        QTest::newRow("not audio") << "segmentM4a" << cutArgs("notes.txt", out, 0.0, 1.0)
                                   << "Cannot open the audio file";
        QTest::newRow("range past the end")
            << "segmentM4a" << cutArgs("src", out, 25.0, 30.0) << "No audio in this range";
        QTest::newRow("empty range") << "segmentM4a" << cutArgs("src", out, 3.0, 3.0) << "Invalid range";
        QTest::newRow("seconds as text") << "segmentM4a" << cutArgs("src", out, "0", 1.0) << "malformed arguments";
        QTest::newRow("no output path") << "convertWavToM4a" << QVariantMap{{"inputPath", "wav"}}
                                        << "malformed arguments";
        QTest::newRow("convert not audio")
            << "convertWavToM4a" << QVariantMap{{"inputPath", "notes.txt"}, {"outputPath", out}}
            << "Cannot open the audio file";
    }
    void failuresAnswerFalse()
    {
        QFETCH(QString, method);
        QFETCH(QVariantMap, args);
        QFETCH(QString, logged);
        QFile text(path("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not audio at all");
        text.close();
        for (const QString key : {"inputPath", "outputPath"}) {
            const QString name = args.value(key).toString();
            if (args.contains(key))
                args[key] = name == "src" ? m_m4a : name == "wav" ? m_wav : path(name);
        }
        LogCapture log;
        QCOMPARE(runTask(AudioConvertChannel::handle(method, args)), QVariant(false));
        QVERIFY2(log.contains("[AudioConvert] " + method + " failed: " + logged)
                     || log.contains("[AudioConvert] " + method + ": " + logged),
                 qPrintable(log.lines().join('\n')));
        QVERIFY(!QFile::exists(path("m4a_chunk_9_0.m4a")));
        QVERIFY(leftovers().isEmpty());
    }

    void otherMethodsAreNotImplemented()
    {
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, runTask(AudioConvertChannel::handle("trim", QVariantMap())));
    }
};

QTEST_GUILESS_MAIN(AudioConvertChannelTest)
#include "audio_convert_channel_test.moc"
