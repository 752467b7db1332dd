/*
 * Tests the silence trimmer end to end and its pure helpers. trimSilence runs on WAV files written
 * into a temporary home and is awaited with runTask; its result, log lines and output file are
 * checked. detectSpeechSegments, frameLevel and trimmedTimeToOriginal are called directly on raw
 * 16-bit PCM. Qt runs the slots in declaration order, so the trim test deletes its output before
 * the passthrough rows check that the tmp directory under the home is empty.
 */
#include "audio_fixtures.h"
#include "coro_test.h"
#include "log_capture.h"
#include "services/vad_service.h"
#include "services/wav_reader.h"
#include "wav_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
// 16 kHz mono: silence with a loud tone over [from, to) seconds.
QByteArray speechBetween(double total, double from, double to)
{
    // Silent base track: 'total' seconds of 16-bit samples, two bytes each, at amplitude 0.
    QByteArray pcm = AudioFixtures::tone(total, 16000, 0);
    const QByteArray loud = AudioFixtures::tone(to - from, 16000, 0.5);
    // The byte offset is the start sample times two. For from = 9.99 that is sample 159840, byte
    // 319680, and the loud bytes overwrite that many bytes in place, so the total length stays the
    // same.
    pcm.replace(qsizetype(std::llround(from * 16000)) * 2, loud.size(), loud);
    return pcm;
}
bool near(double a, double b)
{
    // With 30 ms frames, 0.031 lets a boundary fall one frame either side of the expected value.
    return qAbs(a - b) < 0.031; // within one frame
}
QByteArray constant(qint16 level, int samples)
{
    // Builds 'samples' 16-bit values alternating between -level and +level. Every sample has
    // magnitude 'level', so the RMS is level/32768: 246 gives about 0.0075.
    QByteArray b(samples * 2, '\0');
    auto *s = reinterpret_cast<qint16 *>(b.data());
    for (int i = 0; i < samples; ++i)
        s[i] = qint16(i % 2 ? level : -level);
    return b;
}
} // namespace

class VadServiceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // One VadService is shared by all slots. Each call gets its own path and result.
    VadService m_vad;

    QString file(const QString &name, const QByteArray &bytes)
    {
        // Every test file goes into the temporary home, which initTestCase also names as the
        // override home.
        const QString p = m_home.filePath(name);
        WavFixture::write(p, bytes);
        return p;
    }

private Q_SLOTS:
    // Points the service's home at the temporary directory, so its tmp output lands under m_home
    // and is removed with it.
    void initTestCase() { qputenv("NORVEL_HOME_OVERRIDE", m_home.path().toUtf8()); }

    // Frames 333 to 666 loud: one segment from frame 326 to frame 673, the rest cut away.
    void trimsSilenceAroundSpeech()
    {
        // With 30 ms frames, 9.99 s is frame 333 and 20.01 s ends frame 666. The expected bounds
        // 9.78 s (frame 326) and 20.19 s (frame 673) keep seven frames of margin on each side.
        const QString path = file("recording_1.wav", WavFixture::pcmFile(1, 16000, 16, speechBetween(60, 9.99, 20.01)));
        LogCapture log;
        // runTask drives the coroutine to completion on this thread, so r is final here.
        const VadTrimResult r = runTask(m_vad.trimSilence(path));
        QVERIFY(r.wasTrimmed);
        QCOMPARE(r.segments.size(), 1);
        QVERIFY(qFuzzyCompare(r.segments[0].startSec, 9.78));
        QVERIFY(qFuzzyCompare(r.segments[0].endSec, 20.19));
        // The speech time is the single segment's length, 20.19 - 9.78 = 10.41 s.
        QVERIFY(qFuzzyCompare(r.speechSeconds, 10.41));
        // Only the prefix of the percentage is matched.
        QVERIFY(log.contains("[VadService] Trimmed 60.0s → 10.4s (-8"));
        QVERIFY(log.contains(", 1 speech segments"));

        // Output goes to a fresh file under the home's tmp directory whose name starts with the
        // input's base name.
        QVERIFY(r.audioPath.startsWith(QDir(m_home.filePath("tmp")).absolutePath() + "/recording_1_vad_"));
        const WavAudio trimmed = WavReader::read(r.audioPath);
        QCOMPARE(trimmed.sampleRate, 16000);
        // 10.41 s × 16000 samples/s × 2 bytes = 333120 bytes of data.
        QCOMPARE(trimmed.data.size(), qsizetype(333120)); // 10.41 s
        // 44 bytes is the plain RIFF/fmt/data header the trimmed file carries in front of the
        // data.
        QCOMPARE(QFileInfo(r.audioPath).size(), 44 + 333120);
        // Removed so the tmp directory is empty again for the passthrough rows that follow.
        QFile::remove(r.audioPath);
    }

    // Each row is a file the trimmer must return unchanged, with its expected duration and the log
    // line that names the reason.
    void passesThroughWhatItCannotOrNeedNotTrim_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("logLine");
        const QByteArray silence = AudioFixtures::tone(60, 16000, 0);
        // Pure silence and continuous speech both expect the same negligible-silence message.
        QTest::newRow("pure silence") << WavFixture::pcmFile(1, 16000, 16, silence) << 60.0
                                      << "[VadService] Negligible silence (0.0%), passthrough";
        QTest::newRow("all speech") << WavFixture::pcmFile(1, 16000, 16, AudioFixtures::tone(10, 16000, 0.5)) << 10.0
                                    << "[VadService] Negligible silence (0.0%), passthrough";
        // 48000 × 2 bytes at 16000 Hz mono 24-bit (3 bytes a sample) is 2 s.
        QTest::newRow("24-bit") << WavFixture::pcmFile(1, 16000, 24, QByteArray(48000 * 2, '\0')) << 2.0
                                << "[VadService] Unsupported bitsPerSample=24, passthrough";
        // 16000 × 3 bytes at 8000 Hz stereo 8-bit (2 bytes a frame) is 3 s.
        QTest::newRow("8-bit") << WavFixture::pcmFile(2, 8000, 8, QByteArray(16000 * 3, '\x80')) << 3.0
                               << "[VadService] Unsupported bitsPerSample=8, passthrough";
        // Rows the trimmer cannot parse report a duration of 0. The log text ends in ": " and is
        // followed by something the test does not match.
        QTest::newRow("not wave") << QByteArray("ID3\x03 not audio at all") << 0.0
                                  << "[VadService] Not a RIFF/WAVE file, passthrough: ";
        QTest::newRow("no data chunk") << WavFixture::riff(WavFixture::fmt(1, 16000, 16)) << 0.0
                                       << "[VadService] Malformed WAV, passthrough: ";
        // 3200 bytes of silence with a channel count of zero.
        QTest::newRow("zero channels") << WavFixture::pcmFile(0, 16000, 16, silence.left(3200)) << 0.0
                                       << "[VadService] Malformed WAV, passthrough: ";
    }
    void passesThroughWhatItCannotOrNeedNotTrim()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, duration);
        QFETCH(QString, logLine);
        const QString path = file("in.wav", bytes);
        LogCapture log;
        const VadTrimResult r = runTask(m_vad.trimSilence(path));
        QVERIFY(!r.wasTrimmed);
        QCOMPARE(r.audioPath, path);
        // Passthrough always reports one segment covering the whole reported duration.
        QCOMPARE(r.segments, (QList<SpeechSegment>{{0, duration}}));
        QCOMPARE(r.speechSeconds, duration);
        QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
        // Proves that no intermediate file is left behind when nothing is trimmed.
        QVERIFY(QDir(m_home.filePath("tmp")).isEmpty());
    }

    // A file that does not exist is the one case that throws. Every unreadable format above passes
    // through instead.
    void missingFileIsTheOnlyError()
    {
        const QString path = m_home.filePath("gone.wav");
        try {
            runTask(m_vad.trimSilence(path));
            QFAIL("no error");
        } catch (const std::exception &e) {
            // The exception text carries the full requested path after a fixed prefix.
            QCOMPARE(QString::fromUtf8(e.what()), "VAD: file not found: " + path);
        }
    }

    void speechToTheEndEndsAtTheDuration()
    {
        // Speech runs from 50 s to the last sample. 50 s falls in frame 1666 (49.98 s), and seven
        // frames of margin before it give 49.77 s.
        const auto segs = VadService::detectSpeechSegments(1, speechBetween(60, 50, 60), 16000, 60.0);
        QCOMPARE(segs.size(), 1);
        QVERIFY(near(segs[0].startSec, 49.77));
        // The end is clamped to the given duration exactly, not to a frame boundary, hence
        // QCOMPARE instead of near.
        QCOMPARE(segs[0].endSec, 60.0);
    }

    // At a rate whose 30 ms is no whole number of samples, speech up to the end still ends at the
    // duration and every segment lies inside the audio (144 Hz came from fuzzing).
    void segmentsStayInsideTheAudio_data()
    {
        QTest::addColumn<int>("rate");
        // At 144 Hz a 30 ms frame is 4.32 samples.
        QTest::newRow("144 Hz") << 144;
        QTest::newRow("11025 Hz") << 11025;
        QTest::newRow("16000 Hz") << 16000;
    }
    void segmentsStayInsideTheAudio()
    {
        QFETCH(int, rate);
        // 6.6 s of silence followed by 0.3 s of loud tone at the same rate, so speech reaches the
        // very end.
        const QByteArray pcm = AudioFixtures::tone(6.6, rate, 0) + AudioFixtures::tone(0.3, rate, 0.5, rate / 8.0);
        // The duration is taken from the whole-sample count (bytes/2) divided by the rate,
        // matching what the detector sees.
        const double duration = double(pcm.size() / 2) / rate;
        const auto segs = VadService::detectSpeechSegments(1, pcm, rate, duration);
        QVERIFY(!segs.isEmpty());
        double last = 0;
        for (const SpeechSegment &s : segs) {
            // Segments must be ordered, non-overlapping, non-negative in length and never past the
            // duration.
            QVERIFY2(s.startSec >= last && s.endSec >= s.startSec && s.endSec <= duration, qPrintable(s.toString()));
            last = s.endSec;
        }
        QCOMPARE(segs.last().endSec, duration);
    }

    // The eight-step root stops above the true root for quiet frames, so the threshold sits at an RMS of
    // about 0.0074.
    void quietFramesCountByTheEightStepRoot()
    {
        // 480 samples is one 30 ms frame at 16 kHz. 246/32768 is about 0.0075 and 229/32768 about
        // 0.0070, straddling the threshold.
        const QByteArray above = constant(246, 480); // RMS 0.0075
        const QByteArray below = constant(229, 480); // RMS 0.0070
        QVERIFY(VadService::frameLevel(above.constData(), 480) >= VadService::speechThreshold);
        QVERIFY(VadService::frameLevel(below.constData(), 480) < VadService::speechThreshold);
    }

    void gapsShorterThanTheHangoverJoin()
    {
        // Two bursts 0.5 s apart stay one segment; 3 s apart they are two.
        QByteArray pcm = speechBetween(30, 5, 8);
        const QByteArray loud = AudioFixtures::tone(2, 16000, 0.5);
        // Second burst: 8.5 s to 10.5 s, half a second after the first one ends at 8 s.
        pcm.replace(qsizetype(8.5 * 16000 * 2), loud.size(), loud);
        // Third burst: 14 s to 16 s, well past the hangover after 10.5 s.
        pcm.replace(14 * 16000 * 2, loud.size(), loud);
        const auto segs = VadService::detectSpeechSegments(1, pcm, 16000, 30.0);
        QCOMPARE(segs.size(), 2);
        QVERIFY(near(segs[0].startSec, 4.77));
        // The first two bursts have merged into one segment ending at 10.68 s, after the second
        // burst's end at 10.5 s.
        QVERIFY(near(segs[0].endSec, 10.68));
        QVERIFY(near(segs[1].startSec, 13.77));
    }

    void trimmedTimesMapBack_data()
    {
        QTest::addColumn<bool>("trimmed");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("original");
        // With segments [5,10] and [20,30], trimmed time 3 lies in the first: 5 + 3 = 8.
        QTest::newRow("inside first") << true << 3.0 << 8.0;
        // Trimmed time 5 is exactly the end of the first segment and maps to 10.
        QTest::newRow("end of first") << true << 5.0 << 10.0;
        // The first segment supplies 5 s, so trimmed time 6 is 1 s into the second segment: 20 + 1
        // = 21.
        QTest::newRow("inside second") << true << 6.0 << 21.0;
        // A time past the 15 s of kept speech maps to the end of the last segment, 30.
        QTest::newRow("beyond") << true << 40.0 << 30.0;
        // When wasTrimmed is false the time comes back unchanged.
        QTest::newRow("untrimmed") << false << 6.0 << 6.0;
    }
    void trimmedTimesMapBack()
    {
        QFETCH(bool, trimmed);
        QFETCH(double, t);
        QFETCH(double, original);
        // Fields in order: audio path, segments, speech seconds (5 + 10 = 15) and wasTrimmed.
        const VadTrimResult r{"x.wav", {{5, 10}, {20, 30}}, 15, trimmed};
        QCOMPARE(r.trimmedTimeToOriginal(t), original);
    }
};

QTEST_GUILESS_MAIN(VadServiceTest)
#include "vad_service_test.moc"
