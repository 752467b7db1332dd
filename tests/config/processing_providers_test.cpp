/*
 * Tests the processing providers in two halves: processingWidgetData turns a note list and a
 * current time into home-widget figures, and a processing harness runs recording and re-analysis
 * jobs end to end. The widget tests pin record totals, duration rounding and formatting, and the
 * seven-slot weekly activity string. The harness tests check that a finished recording updates a
 * fake widget store and posts one completion notification through a fake notification server, that
 * trashing a note closes it, that missing platform services are logged rather than crashing, and
 * that the local data wipe cancels running jobs.
 */
#include "config/app_service_providers.h"
#include "config/local_data_reset_targets.h"
#include "config/note_providers.h"
#include "config/processing_providers.h"
#include "core/utils/crash_reporter.h"
#include "coro_test.h"
#include "fake_notification_server.h"
#include "fake_widget_store.h"
#include "log_capture.h"
#include "processing_harness.h"
#include "services/notification_service.h"
#include "services/re_analyze_job.h"
#include "services/recording_job.h"

#include <QtTest>

using namespace norvel;

namespace {

// The harness's notifications go to a service of their own on the given bus connection.
std::unique_ptr<NotificationService> notificationsThrough(test::ProcessingHarness &h, const QString &busConnection)
{
    // The schedule file lives in the harness home, so each harness keeps its own reminders.
    NotificationService::Options o;
    o.schedulePath = h.home() + "/reminders.json";
    o.busConnection = busConnection;
    auto service = std::make_unique<NotificationService>(o);
    // The shared pointer gets a no-op deleter, so the container never deletes the service; the
    // returned unique_ptr owns it, and callers keep it alive for as long as the harness runs.
    h.container.overrideWith(notificationServiceProvider, [s = service.get()](ProviderContainer &) {
        return std::shared_ptr<NotificationService>(s, [](NotificationService *) {});
    });
    return service;
}

} // namespace

class ProcessingProvidersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void widgetDataFromTheLiveNotes()
    {
        // Thursday 12 March 2026; the week began on Monday the 9th at midnight.
        const DateTime now = DateTime::local(2026, 3, 12, 15, 0);
        // Durations 65.4 + 3600 + 10 sum to 3675.4, rounded to 3675 s, which is 1h 1m; the first
        // note's 65.4 s shows as 1m 5s, and of its points only action (2) and decision (1) are
        // counted.
        const QList<MeetingNote> notes{
            MeetingNote({.transcript = "a",
                         .title = "Standup",
                         .summary = "Short",
                         .points = {{"action", "x"}, {"action", "y"}, {"decision", "z"}, {"followup", "w"}},
                         .category = "standup",
                         .durationSeconds = 65.4,
                         .createdDate = DateTime::local(2026, 3, 11, 10, 0)}),
            MeetingNote(
                {.transcript = "b", .durationSeconds = 3600, .createdDate = DateTime::local(2026, 3, 9, 0, 0, 0, 1)}),
            // Exactly at the start of the week: not counted.
            MeetingNote({.transcript = "c", .durationSeconds = 10, .createdDate = DateTime::local(2026, 3, 9)}),
            MeetingNote({.transcript = "d", .recordedAt = DateTime::local(2026, 3, 10, 8, 0)}),
            MeetingNote({.transcript = "e", .createdDate = DateTime::local(2026, 3, 1)}),
        };
        // Weekly slots: Monday has b (one millisecond after midnight) but not c (exactly
        // midnight), Tuesday has d through its recordedAt, Wednesday has the standup, and e lies
        // before the week.
        const auto data = processingWidgetData(notes, now);
        QCOMPARE(data.totalRecordings, 5);
        QCOMPARE(data.totalDuration, QString("1h 1m"));
        QCOMPARE(data.lastRecordingTitle, QString("Standup"));
        // Local time without a zone suffix, with milliseconds.
        QCOMPARE(data.lastRecordingDate, QString("2026-03-11T10:00:00.000"));
        QCOMPARE(data.lastNoteSummary, QString("Short"));
        QCOMPARE(data.lastNoteCategory, QString("standup"));
        QCOMPARE(data.lastNoteActions, 2);
        QCOMPARE(data.lastNoteDecisions, 1);
        QCOMPARE(data.lastNoteDuration, QString("1m 5s"));
        QCOMPARE(data.weeklyActivity, QString("1,1,1,0,0,0,0"));
    }

    // The total is summed, then rounded to whole seconds, then cut into hours and whole minutes.
    void widgetDurations_data()
    {
        // The first entry is the one lastNoteDuration shows.
        QTest::addColumn<QList<double>>("durations"); // newest first
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("latest");
        // 3599.6 rounds to 3600: the total reads 1h 0m, while a single note's duration never uses
        // hours and reads 60m 0s.
        QTest::newRow("just under an hour") << QList<double>{3599.6} << "1h 0m"
                                            << "60m 0s";
        // Below a minute the total shows only minutes, 0m, and the note shows only seconds, 59s.
        QTest::newRow("under a minute") << QList<double>{59} << "0m"
                                        << "59s";
        QTest::newRow("rounded down") << QList<double>{3599.4} << "59m"
                                      << "59m 59s";
        // 1799.8 twice sums to 3599.6, rounded to 3600, 1h 0m; cutting each note to whole seconds
        // first would give 3598, 59m.
        QTest::newRow("summed before rounding") << QList<double>{1799.8, 1799.8} << "1h 0m"
                                                << "30m 0s";
        // 187 + 7313 = 7500 s, 2h 5m; the newest note, 187 s, shows as 3m 7s.
        QTest::newRow("hours and minutes") << QList<double>{187, 7313} << "2h 5m"
                                           << "3m 7s";
    }
    void widgetDurations()
    {
        QFETCH(QList<double>, durations);
        QFETCH(QString, total);
        QFETCH(QString, latest);
        QList<MeetingNote> notes;
        for (double d : durations)
            notes << MeetingNote({.transcript = "x", .durationSeconds = d});
        const auto data = processingWidgetData(notes, DateTime::local(2026, 3, 12));
        QCOMPARE(data.totalDuration, total);
        QCOMPARE(data.lastNoteDuration, latest);
    }

    // The week runs from Monday 00:00 local, exclusive, to now; Sunday is the last slot.
    void weeklyActivityBounds_data()
    {
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<QString>("counts");
        // At Monday 10:00 only the note one second after midnight counts; midnight itself and the
        // Sunday before fall outside the week.
        QTest::newRow("on the Monday") << DateTime::local(2026, 3, 9, 10, 0) << "1,0,0,0,0,0,0";
        // By Sunday evening the Sunday 10:00 note fills the last slot.
        QTest::newRow("on the Sunday") << DateTime::local(2026, 3, 15, 20, 0) << "1,0,0,0,0,0,1";
    }
    void weeklyActivityBounds()
    {
        QFETCH(DateTime, now);
        QFETCH(QString, counts);
        const QList<MeetingNote> notes{
            MeetingNote({.transcript = "sun", .createdDate = DateTime::local(2026, 3, 15, 10, 0)}),
            MeetingNote({.transcript = "second after", .createdDate = DateTime::local(2026, 3, 9, 0, 0, 1)}),
            MeetingNote({.transcript = "midnight", .createdDate = DateTime::local(2026, 3, 9)}),
            MeetingNote({.transcript = "sunday before", .createdDate = DateTime::local(2026, 3, 8, 23, 59, 59)}),
        };
        // Only notes created no later than now are passed in, since a note from the future could
        // not exist yet.
        QList<MeetingNote> existing;
        for (const MeetingNote &n : notes)
            if (!(now < *n.createdDate()))
                existing << n;
        QCOMPARE(processingWidgetData(existing, now).weeklyActivity, counts);
    }

    void widgetDataWithoutNotes()
    {
        const auto data = processingWidgetData({}, DateTime::local(2026, 3, 12));
        QCOMPARE(data.totalRecordings, 0);
        QCOMPARE(data.totalDuration, QString("0m"));
        // With no notes the last-recording title is absent, and durations still format as 0m and
        // 0s.
        QVERIFY(!data.lastRecordingTitle);
        QCOMPARE(data.lastNoteDuration, QString("0s"));
        QCOMPARE(data.weeklyActivity, QString("0,0,0,0,0,0,0"));
    }

    // After a recording the widget gets the newest notes' figures; the notification cannot be shown
    // here (no notification server), which neither stops the widget push nor fails the note.
    void finishedRecordingUpdatesTheWidget()
    {
        test::ProcessingHarness h;
        auto widget = std::make_shared<test::FakeWidgetStore>();
        // Replaces the platform widget store with a fake that records each call as text.
        h.container.overrideWith(homeWidgetPlatformProvider, [widget](ProviderContainer &) { return widget; });
        const QString id = h.createPendingNote(MeetingNote({.transcript = "", .durationSeconds = 75}));
        h.runner().enqueue(
            RecordingJob(id, std::nullopt, TranscriptionMode::speechToText, "English", "en", "hello", 75));
        QTRY_VERIFY(h.idle());
        QTRY_VERIFY(widget->calls.contains("updateWidget"));
        // On failure the recorded calls are printed, joined by a vertical bar.
        QVERIFY2(widget->calls.contains("lastRecordingTitle=Weekly sync"), qPrintable(widget->calls.join('|')));
        QVERIFY(widget->calls.contains("totalRecordings=1"));
        // The job's 75 s shows as 1m 15s.
        QVERIFY(widget->calls.contains("lastNoteDuration=1m 15s"));
        QCOMPARE(h.note(id)->title(), QString("Weekly sync"));
        // Finishing the job clears the processing flag and stage.
        QVERIFY(!h.note(id)->processing());
        QVERIFY(!h.note(id)->processingStage());
    }

    // One completion notification at a time, for the latest note; moving a note to the trash withdraws it.
    void finishedRecordingIsAnnouncedAndTrashWithdrawsIt()
    {
        test::FakeNotificationServer server;
        QVERIFY(server.start());
        test::ProcessingHarness h;
        const auto service = notificationsThrough(h, server.clientConnection());

        const QString first = h.createPendingNote(MeetingNote({.transcript = "", .durationSeconds = 75}));
        h.runner().enqueue(
            RecordingJob(first, std::nullopt, TranscriptionMode::speechToText, "English", "en", "hello", 75));
        QTRY_COMPARE(server.notified.size(), 1);
        // The first notification replaces nothing, so replacesId is 0.
        QCOMPARE(server.notified[0].replacesId, 0u);
        QCOMPARE(server.notified[0].summary, QStringLiteral("Processing Complete"));
        QCOMPARE(server.notified[0].body, QStringLiteral("Your recording \"Weekly sync\" is ready to view."));

        const QString second = h.createPendingNote(MeetingNote({.transcript = "", .durationSeconds = 30}));
        h.runner().enqueue(
            RecordingJob(second, std::nullopt, TranscriptionMode::speechToText, "English", "en", "hi", 30));
        QTRY_COMPARE(server.notified.size(), 2);
        // The second replaces the first, so only one completion notification is ever shown.
        QCOMPARE(server.notified[1].replacesId, server.notified[0].id);

        // Whichever note it was about.
        test::runTask(h.container.read(meetingNotesProvider).deleteNote(first, false));
        QCOMPARE(server.closed, QList<uint>{server.notified[0].id});
        QCOMPARE(server.notified.size(), 2);
    }

    // This host has no widget store and the session no notification server: a finished job says so in
    // the log and leaves no crash report behind.
    void missingPlatformServicesAreNoCrash()
    {
        // The bus exists but nobody owns the notification name, which makes the call fail with
        // ServiceUnknown.
        test::FakeNotificationServer bus; // a session bus on which nobody serves notifications
        test::ProcessingHarness h;
        const auto service = notificationsThrough(h, bus.clientConnection());
        const QString crashes = h.home() + "/crashes";
        // Installed into the harness home so the test can check afterwards that no crash-* file
        // was written.
        QVERIFY(CrashReporter::install(crashes));
        test::LogCapture log;

        const QString id = h.createPendingNote(MeetingNote({.transcript = "", .durationSeconds = 75}));
        h.runner().enqueue(
            RecordingJob(id, std::nullopt, TranscriptionMode::speechToText, "English", "en", "hello", 75));
        QTRY_VERIFY(h.idle());
        // Both attempts have ended, whichever way.
        QTRY_VERIFY(log.contains("on channel home_widget"));
        QTRY_VERIFY(log.contains("org.freedesktop.DBus.Error.ServiceUnknown"));
        QCOMPARE(QDir(crashes).entryList({"crash-*"}, QDir::Files), QStringList());
        // Both failures are logged as unavailable on this host, not as errors of the job.
        QVERIFY(log.contains("[Task] Not available on this host: MissingPluginException"));
        QVERIFY(log.contains("[Task] Not available on this host: org.freedesktop.DBus.Error.ServiceUnknown"));
        // The note still gets its title despite both failures.
        QCOMPARE(h.note(id)->title(), QString("Weekly sync"));
    }

    // The local data wipe stops every job: nothing of the old notes is written afterwards.
    void wipeStopsEveryJob()
    {
        test::ProcessingHarness h;
        bool aborted = false;
        // The stub hangs until cancelled, sets aborted when the wait throws, and rethrows so the
        // job sees the cancellation.
        h.services->onReAnalyze
            = [&aborted](QString, int, QStringList, QString, CancelToken cancel) -> QCoro::Task<AiResult> {
            auto wait = test::hangUntilCancelled(cancel);
            try {
                co_await std::move(wait);
            } catch (...) {
                aborted = true;
                throw;
            }
            co_return AiResult{};
        };
        const QString a = h.createPendingNote();
        const QString b = h.createPendingNote();
        const QString c = h.createPendingNote();
        for (const QString &id : {a, b, c})
            h.runner().enqueue(ReAnalyzeJob(id, "t", "English", 1, {}));
        // All three jobs are in the runner before the wipe starts.
        QCOMPARE(h.runner().state().size(), 3);
        test::runTask(h.container.read(localDataResetServiceProvider).wipe(localDataResetTargets(h.container)));
        // Once the wipe's task returns, the runner is already idle, so no waiting is needed.
        QVERIFY(h.idle());
        // The cancelled stub may notice its cancellation a little later, hence the wait.
        QTRY_VERIFY(aborted);
        // Neither the note nor the repository gets anything back from the stopped jobs.
        QVERIFY(!h.note(a));
        QVERIFY(h.container.read(meetingNoteRepositoryProvider).listAll().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ProcessingProvidersTest)
#include "processing_providers_test.moc"
