/*
 * Tests how AudioSegmenter plans and cuts long recordings. It checks the chunk count and ranges
 * chosen for a given length, the log line that reports the plan, and how each boundary moves to
 * the nearest pause between speech segments. It also checks that a one-chunk plan hands back the
 * source file. One segmenter is built in initTestCase over an AudioService with a fake platform
 * and recorder, under a temporary home folder, and every test shares it.
 */
#include "coro_test.h"
#include "fake_audio_platform.h"
#include "fake_audio_recorder.h"
#include "log_capture.h"
#include "services/audio_segmenter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

Q_DECLARE_METATYPE(norvel::ChunkPlan)

namespace {
// Builds the expected range list from literal start/end pairs.
QList<AudioChunkRange> ranges(std::initializer_list<std::pair<double, double>> r)
{
    QList<AudioChunkRange> out;
    for (auto [a, b] : r)
        out.append({a, b});
    return out;
}
// Makes count ranges of len seconds each, except that the last one ends at total; even(13, 300,
// 3660) ends with 3600 to 3660.
QList<AudioChunkRange> even(int count, double len, double total)
{
    QList<AudioChunkRange> out;
    for (int i = 0; i < count; ++i)
        out.append({i * len, i == count - 1 ? total : (i + 1) * len});
    return out;
}
} // namespace

class AudioSegmenterTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    FakeAudioPlatform m_platform;
    std::unique_ptr<AudioService> m_audio;
    VadService m_vad;
    std::unique_ptr<AudioSegmenter> m_segmenter;

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the services are built, so any files they write land in the temporary home.
        qputenv("NORVEL_HOME_OVERRIDE", m_home.path().toUtf8());
        m_audio = std::make_unique<AudioService>(m_platform, std::make_unique<FakeAudioRecorder>());
        m_segmenter = std::make_unique<AudioSegmenter>(*m_audio, m_vad);
    }

    void plansByLength_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<AudioChunkRange>>("expected");
        QTest::addColumn<QString>("logLine");
        // The rows show one chunk under 900 s, three equal chunks at 900 s and 1740 s, and 300 s
        // chunks from 1800 s on, so 3660 s needs 13 chunks with a 60 s tail.
        QTest::newRow("14.9 min") << 894.0 << ranges({{0, 894}})
                                  << "[AudioSegmenter] Plan: total=894.0s → 1 chunk(s) of ~894.0s each";
        QTest::newRow("15 min") << 900.0 << even(3, 300, 900)
                                << "[AudioSegmenter] Plan: total=900.0s → 3 chunk(s) of ~300.0s each";
        QTest::newRow("29 min") << 1740.0 << even(3, 580, 1740)
                                << "[AudioSegmenter] Plan: total=1740.0s → 3 chunk(s) of ~580.0s each";
        QTest::newRow("30 min") << 1800.0 << even(6, 300, 1800)
                                << "[AudioSegmenter] Plan: total=1800.0s → 6 chunk(s) of ~300.0s each";
        QTest::newRow("61 min") << 3660.0 << even(13, 300, 3660)
                                << "[AudioSegmenter] Plan: total=3660.0s → 13 chunk(s) of ~300.0s each";
        // A zero length still yields one empty range rather than none.
        QTest::newRow("empty") << 0.0 << ranges({{0, 0}})
                               << "[AudioSegmenter] Plan: total=0.0s → 1 chunk(s) of ~0.0s each";
    }
    void plansByLength()
    {
        QFETCH(double, total);
        QFETCH(QList<AudioChunkRange>, expected);
        QFETCH(QString, logLine);
        LogCapture log;
        const ChunkPlan plan = m_segmenter->planChunks(total);
        QCOMPARE(plan.chunkCount, expected.size());
        QCOMPARE(plan.ranges, expected);
        QCOMPARE(log.lines(), QStringList{logLine});
    }

    void boundariesSnapToTheNearestPause_data()
    {
        QTest::addColumn<QList<SpeechSegment>>("segments");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("snapped");
        // The only gap runs from 295 to 301, and its middle, 298, is 2 s from the target.
        const QList<SpeechSegment> pauseAt298{{0, 295}, {301, 900}};
        QTest::newRow("pause near") << pauseAt298 << 300.0 << 298.0;
        // The gap middle 279.5 is 20.5 s away, too far, so the target stays; the next row puts the
        // middle exactly 20 s away and it is taken, so the limit is inclusive.
        QTest::newRow("pause 20.5 s away") << QList<SpeechSegment>{{0, 279}, {280, 900}} << 300.0 << 300.0;
        QTest::newRow("pause exactly 20 s away") << QList<SpeechSegment>{{0, 279.5}, {280.5, 900}} << 300.0 << 280.0;
        // Gaps centred at 295 and 305 are both 5 s from 300, and the earlier one is chosen.
        QTest::newRow("equally near: earlier wins")
            << QList<SpeechSegment>{{0, 294}, {296, 304}, {306, 900}} << 300.0 << 295.0;
        // Gap middles 291 and 303 are 9 s and 3 s away, so the later, nearer one wins.
        QTest::newRow("nearer later pause") << QList<SpeechSegment>{{0, 290}, {292, 302}, {304, 900}} << 300.0 << 303.0;
        QTest::newRow("single segment") << QList<SpeechSegment>{{0, 900}} << 300.0 << 300.0;
        // With one segment there is no gap, and a target past the 900 s total is cut back to it;
        // with an empty list, the 950 target comes back unchanged.
        QTest::newRow("clamped to total") << QList<SpeechSegment>{{0, 1}} << 950.0 << 900.0;
        QTest::newRow("empty list") << QList<SpeechSegment>{} << 950.0 << 950.0;
    }
    void boundariesSnapToTheNearestPause()
    {
        QFETCH(QList<SpeechSegment>, segments);
        QFETCH(double, target);
        QFETCH(double, snapped);
        QCOMPARE(AudioSegmenter::snapToSilenceBoundary(segments, target, 900), snapped);
    }

    void planUsesSnappedBoundariesButEndsAtTheTotal()
    {
        // The targets are 300 and 600: 300 snaps to the gap middle 298, 600 has no gap within
        // reach and stays, and the last range ends at 900 rather than at the final speech end of
        // 890.
        const ChunkPlan plan = m_segmenter->planChunks(900, QList<SpeechSegment>{{0, 295}, {301, 890}});
        QCOMPARE(plan.ranges, ranges({{0, 298}, {298, 600}, {600, 900}}));
        // With no segment list at all, the target is returned as is, even beyond the total.
        QCOMPARE(AudioSegmenter::snapToSilenceBoundary(std::nullopt, 1000, 900), 1000.0);
    }

    void oneChunkIsTheFileItself()
    {
        const QString path = m_home.filePath("recording_1.wav");
        // No copy is written to tmp; the source path itself is the only result.
        const auto files = runTask(m_segmenter->sliceToFiles(path, ChunkPlan{1, ranges({{0, 10}})}, true));
        QCOMPARE(files, QList<QString>{path});
        QVERIFY(QDir(m_home.filePath("tmp")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(AudioSegmenterTest)
#include "audio_segmenter_test.moc"
