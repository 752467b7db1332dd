#include "config/processing_providers.h"

#include <QtTest>

using namespace norvel;

class ProcessingProvidersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void widgetDataFromTheLiveNotes()
    {
        // Thursday 12 March 2026; the week began on Monday the 9th at midnight.
        const DateTime now = DateTime::local(2026, 3, 12, 15, 0);
        const QList<MeetingNote> notes{
            MeetingNote({.transcript = "a",
                         .title = "Standup",
                         .summary = "Short",
                         .points = {{"action", "x"}, {"action", "y"}, {"decision", "z"}, {"followup", "w"}},
                         .category = "standup",
                         .durationSeconds = 65.4,
                         .createdDate = DateTime::local(2026, 3, 11, 10, 0)}),
            MeetingNote({.transcript = "b", .durationSeconds = 3600, .createdDate = DateTime::local(2026, 3, 9, 0, 0, 0, 1)}),
            // Exactly at the start of the week: not counted.
            MeetingNote({.transcript = "c", .durationSeconds = 10, .createdDate = DateTime::local(2026, 3, 9)}),
            MeetingNote({.transcript = "d", .recordedAt = DateTime::local(2026, 3, 10, 8, 0)}),
            MeetingNote({.transcript = "e", .createdDate = DateTime::local(2026, 3, 1)}),
        };
        const auto data = processingWidgetData(notes, now);
        QCOMPARE(data.totalRecordings, 5);
        QCOMPARE(data.totalDuration, QString("1h 1m"));
        QCOMPARE(data.lastRecordingTitle, QString("Standup"));
        QCOMPARE(data.lastRecordingDate, QString("2026-03-11T10:00:00.000"));
        QCOMPARE(data.lastNoteSummary, QString("Short"));
        QCOMPARE(data.lastNoteCategory, QString("standup"));
        QCOMPARE(data.lastNoteActions, 2);
        QCOMPARE(data.lastNoteDecisions, 1);
        QCOMPARE(data.lastNoteDuration, QString("1m 5s"));
        QCOMPARE(data.weeklyActivity, QString("1,1,1,0,0,0,0"));
    }

    void widgetDataWithoutNotes()
    {
        const auto data = processingWidgetData({}, DateTime::local(2026, 3, 12));
        QCOMPARE(data.totalRecordings, 0);
        QCOMPARE(data.totalDuration, QString("0m"));
        QVERIFY(!data.lastRecordingTitle);
        QCOMPARE(data.lastNoteDuration, QString("0s"));
        QCOMPARE(data.weeklyActivity, QString("0,0,0,0,0,0,0"));
    }
};

QTEST_GUILESS_MAIN(ProcessingProvidersTest)
#include "processing_providers_test.moc"
