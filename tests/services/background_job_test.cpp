/*
 * Checks the fixed metadata of the two background job types: the recording job's watchdog, derived
 * from the recording duration, and each job's type name, telemetry label and queued text.
 */
#include "services/re_analyze_job.h"
#include "services/recording_job.h"

#include <QtTest>

using namespace norvel;

class BackgroundJobTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the mapping: 50 s gives 300, 600 s gives 1800 and 3600 s gives 2700, while zero and
    // negative durations count as unknown and get 1800.
    void recordingWatchdogFollowsDuration_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("watchdog");
        QTest::newRow("50 s") << 50 << 300;
        QTest::newRow("600 s") << 600 << 1800;
        QTest::newRow("3600 s") << 3600 << 2700;
        QTest::newRow("unknown") << 0 << 1800;
        QTest::newRow("negative") << -5 << 1800;
    }
    void recordingWatchdogFollowsDuration()
    {
        QFETCH(int, duration);
        QFETCH(int, watchdog);
        // Only the last argument, the duration, varies; the other arguments do not change between
        // rows.
        RecordingJob job("n", QString("a.wav"), TranscriptionMode::whisper, "English", "en", "", duration);
        QCOMPARE(job.watchdogSeconds(), watchdog);
    }

    void labels()
    {
        RecordingJob rec("n", std::nullopt, TranscriptionMode::speechToText, "Auto-detect", "", "hi", 3);
        ReAnalyzeJob re("n", "t", "English", 1, {});
        QCOMPARE(rec.typeName(), QStringLiteral("RecordingJob"));
        QCOMPARE(rec.telemetryLabel(), QStringLiteral("recording"));
        QCOMPARE(rec.queuedText(), QStringLiteral("Transcribing + AI"));
        QCOMPARE(re.typeName(), QStringLiteral("ReAnalyzeJob"));
        QCOMPARE(re.telemetryLabel(), QStringLiteral("reanalyze"));
        // The re-analyze watchdog is a fixed 180.
        QCOMPARE(re.watchdogSeconds(), 180);
        QCOMPARE(re.queuedText(), QStringLiteral("Re-analyzing"));
    }
};

QTEST_GUILESS_MAIN(BackgroundJobTest)
#include "background_job_test.moc"
