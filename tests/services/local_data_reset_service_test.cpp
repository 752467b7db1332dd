/*
 * Tests LocalDataResetService against a temporary home directory, set through
 * NORVEL_HOME_OVERRIDE, with a fresh in-memory secure store in each case. Each case builds a
 * ProviderContainer and seeds it through the providers with notes, audio files, preferences, log
 * files, reminders or in-memory account state. It then runs a wipe over localDataResetTargets(c)
 * and checks what is gone and what stays on disk, in the store, in memory and in the log. Some
 * cases narrow the targets with onlyNotes or swap the job-cancel callbacks to see which jobs get
 * stopped. WriteFaults makes removals fail, to show that a wipe that stops early cancels nothing
 * and can be run again.
 */
#include "config/app_service_providers.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/gemini_api_key_notifier.h"
#include "config/local_data_reset_targets.h"
#include "config/note_providers.h"
#include "config/reminder_providers.h"
#include "core/utils/app_paths.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "file_mode.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "services/local_data_reset_service.h"
#include "services/usage_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace norvel;
using namespace norvel::test;

namespace {
// Writes a few bytes under the documents folder, so a note can point at a recording that exists,
// and returns the full path.
QString makeAudio(const QString &name)
{
    const QString path = AppPaths::documentsDir() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("audio");
    return path;
}
} // namespace

class LocalDataResetServiceTest : public QObject
{
    Q_OBJECT

private:
    // One temporary home serves the whole test object; init clears only the norvel_data folder
    // between cases.
    QTemporaryDir m_home;
    QString noteFile() const { return AppPaths::appSupportDir() + "/norvel_data/norvel_notes.json"; }

private Q_SLOTS:
    // Set once before any case, so the app paths used below resolve inside m_home.
    void initTestCase() { qputenv("NORVEL_HOME_OVERRIDE", m_home.path().toUtf8()); }
    void init() { QDir(AppPaths::appSupportDir() + "/norvel_data").removeRecursively(); }

    void wipeErasesNotesAudioAndAccountPreferences()
    {
        MemorySecureStoreGuard store;
        // Both keys are written so the wipe can be told apart: themeMode must survive and
        // geminiApiKey must go, per the store comparison below.
        runTask(secureStorage().write(PrefKeys::themeMode, QStringLiteral("dark")));
        runTask(secureStorage().write(PrefKeys::geminiApiKey, QStringLiteral("k")));
        const QString live = makeAudio("recording_1.wav");
        const QString trashed = makeAudio("recording_2.m4a");
        ProviderContainer c;
        MeetingNotesNotifier *notes = &c.read(meetingNotesProvider);
        runTask(notes->ready());
        runTask(notes->createNote(MeetingNote({.transcript = "a", .localAudioPath = live})));
        const auto t = runTask(notes->createNote(MeetingNote({.transcript = "b", .localAudioPath = trashed})));
        // This recording path is never created, so the wipe finds nothing there and must log
        // nothing about it.
        runTask(notes->createNote(
            MeetingNote({.transcript = "c", .localAudioPath = AppPaths::documentsDir() + "/recording_3.wav"})));
        // A note deleted before the wipe still has its recording erased by it, as checked below.
        runTask(notes->deleteNote(*t->id(), false));
        // Waiting for the pending save puts the note file on disk before the wipe.
        runTask(c.read(meetingNoteRepositoryProvider).pendingSave());
        QVERIFY(QFile::exists(noteFile()));
        // The account's event logs, past days' and today's; a file of another kind in the folder stays.
        const QString logs = AppPaths::appSupportDir() + "/norvel_data/logs/";
        QVERIFY(QDir().mkpath(logs));
        for (const char *name : {"norvel-2026-03-06.log", "norvel-2026-03-07.log", "keep.txt"}) {
            QFile f(logs + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        LogCapture log;
        runTask(c.read(localDataResetServiceProvider).wipe(localDataResetTargets(c)));
        // Only the .log files go; keep.txt is of another kind and remains.
        QCOMPARE(QDir(logs).entryList(QDir::Files), QStringList{"keep.txt"});
        QVERIFY(!QFile::exists(live));
        QVERIFY(!QFile::exists(trashed));
        QVERIFY(!QFile::exists(noteFile()));
        // No temporary file from a save is left beside the note file.
        QVERIFY(!QFile::exists(noteFile() + ".tmp"));
        QCOMPARE(store.store->entries, (QMap<QString, QString>{{PrefKeys::themeMode, "dark"}}));
        QCOMPARE(log.lines().first(), QStringLiteral("[LocalDataReset] start wipe"));
        QCOMPARE(log.lines().last(), QStringLiteral("[LocalDataReset] done"));
        QVERIFY(log.lines().filter("recording_3").isEmpty()); // already gone: nothing to say
        QVERIFY(log.lines().filter("failed").isEmpty());

        // The list was rebuilt from the emptied store.
        notes = &c.read(meetingNotesProvider);
        runTask(notes->ready());
        // The rebuilt notifier reads back an empty list, so no note from before the wipe survives
        // in memory.
        QVERIFY(notes->state().value().isEmpty());
    }

    // Only the named notes go, with their recordings; the others stay in the list, in the file and with
    // their recordings, also one recording both played.
    void wipeOfSomeNotesKeepsTheOthers()
    {
        MemorySecureStoreGuard store;
        const QString gone = makeAudio("recording_11.wav");
        const QString shared = makeAudio("recording_12.wav");
        const QString kept = makeAudio("recording_13.wav");
        ProviderContainer c;
        MeetingNotesNotifier &notes = c.read(meetingNotesProvider);
        runTask(notes.ready());
        const auto create = [&notes](const QString &audio) {
            return *runTask(notes.createNote(MeetingNote({.transcript = "t", .localAudioPath = audio})))->id();
        };
        // The set names the first note and the first of the two notes that share recording_12.
        const QSet<QString> only{create(gone), create(shared)};
        const QString stays = create(kept);
        const QString alsoShared = create(shared);
        LocalDataResetService::Targets targets = localDataResetTargets(c);
        targets.onlyNotes = only;
        QVERIFY(runTask(c.read(localDataResetServiceProvider).wipe(targets)));
        QVERIFY(!QFile::exists(gone));
        // The shared recording stays because alsoShared, which is not in onlyNotes, still refers
        // to it.
        QVERIFY(QFile::exists(shared));
        QVERIFY(QFile::exists(kept));
        QStringList onDisk;
        // A fresh MeetingNoteRepository reads the file on disk, independent of the container's
        // copy. It lists the later-created alsoShared ahead of stays.
        for (const MeetingNote &n : MeetingNoteRepository().listAll())
            onDisk << *n.id();
        QCOMPARE(onDisk, (QStringList{alsoShared, stays}));
        // The container's repository also holds exactly the two kept notes.
        QCOMPARE(c.read(meetingNoteRepositoryProvider).listAll().size(), 2);
    }

    void saveInFlightDoesNotBringTheFileBack()
    {
        MemorySecureStoreGuard store;
        ProviderContainer c;
        MeetingNotesNotifier &notes = c.read(meetingNotesProvider);
        runTask(notes.ready());
        // Thirty notes of a million characters each leave the pending save tens of megabytes to
        // write while the wipe starts.
        const QString big(1'000'000, QChar('w'));
        for (int i = 0; i < 30; ++i)
            runTask(notes.createNote(MeetingNote({.transcript = big})));
        // The save chain starts in the next turn; the wipe begins in the same turn and must wait for it.
        runTask(c.read(localDataResetServiceProvider).wipeFromWidgetRef(localDataResetTargets(c)));
        QVERIFY(!QFile::exists(noteFile()));
        // After 100 ms, any save still running has had time to rewrite the file; the file must
        // still be absent.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(noteFile()));
        QVERIFY(c.read(meetingNoteRepositoryProvider).listAll().isEmpty());
    }

    // The old account's key, consent and usage counters held in memory do not outlive the wipe.
    void wipeResetsAccountStateInMemory()
    {
        MemorySecureStoreGuard store;
        ProviderContainer c;
        GeminiApiKeyNotifier &key = c.read(geminiApiKeyProvider);
        runTask(key.setKey(QStringLiteral("old-account-key")));
        CloudAiConsentNotifier &consent = c.read(cloudAiConsentProvider);
        runTask(consent.set(true));
        runTask(c.read(usageServiceProvider).incrementRecording(UsageSource::local));
        // The counter is checked as 1 first, so the reset below is a real change.
        QCOMPARE(c.read(usageServiceProvider).current.recordingCount, 1);

        runTask(c.read(localDataResetServiceProvider).wipe(localDataResetTargets(c)));
        QCOMPARE(c.read(usageServiceProvider).current.recordingCount, 0);
        // QTRY_COMPARE is used because the key settles asynchronously. After the wipe it holds
        // GeminiApiKeyNotifier::proxy, not an empty value.
        QTRY_COMPARE(key.state(), std::optional<QString>(GeminiApiKeyNotifier::proxy));
        // Consent returns to unset (nullopt), not to false.
        QCOMPARE(consent.state(), std::nullopt);
    }

    // The old account's reminders stop with its switches: nothing keeps firing while they read off.
    void wipeCancelsBothReminders()
    {
        MemorySecureStoreGuard store;
        NotificationService::Options o;
        o.schedulePath = m_home.filePath(QStringLiteral("reminders.json"));
        NotificationService service(o);
        ProviderContainer c;
        // The container gets a shared_ptr with a no-op deleter, because the service lives on this
        // stack frame and must not be deleted by the container.
        c.overrideWith(notificationServiceProvider, [&service](ProviderContainer &) {
            return std::shared_ptr<NotificationService>(&service, [](NotificationService *) {});
        });
        RecordingReminderNotifier &daily = c.read(recordingReminderEnabledProvider);
        SyncReminderNotifier &weekly = c.read(syncReminderEnabledProvider);
        // Both switches must finish loading before they are toggled, or the toggles could act on
        // unloaded state.
        QTRY_VERIFY(daily.isLoaded() && weekly.isLoaded());
        runTask(daily.toggle());
        runTask(weekly.toggle());
        QVERIFY(service.reminders().contains(NotificationService::dailyReminderId));
        QVERIFY(service.reminders().contains(NotificationService::weeklySyncReminderId));

        runTask(c.read(localDataResetServiceProvider).wipe(localDataResetTargets(c)));
        QVERIFY(!service.reminders().contains(NotificationService::dailyReminderId));
        QVERIFY(!service.reminders().contains(NotificationService::weeklySyncReminderId));
        // A later run finds nothing to re-arm either.
        NotificationService nextRun(o);
        runTask(nextRun.initialize());
        QVERIFY(!nextRun.reminders().contains(NotificationService::dailyReminderId));
        QVERIFY(!nextRun.reminders().contains(NotificationService::weeklySyncReminderId));
        // The switches' stored values are gone from the secure store as well.
        QVERIFY(store.store->entries.isEmpty());
        RecordingReminderNotifier &dailyAfter = c.read(recordingReminderEnabledProvider);
        // The switch is read again after the wipe and loads as off.
        QTRY_VERIFY(dailyAfter.isLoaded());
        QVERIFY(!dailyAfter.state());
        QVERIFY(!c.read(syncReminderEnabledProvider).state());
    }

    // An earlier build's note and reminders files, readable by others, no longer load: the copies kept
    // aside are private like the files they were, and they go with the notes.
    void copiesKeptAsideArePrivateAndGoWithTheNotes()
    {
        MemorySecureStoreGuard store;
        const QString folder = AppPaths::appSupportDir() + "/norvel_data/";
        QVERIFY(QDir().mkpath(folder));
        // Each file gets unparsable content and mode 0644. notes.txt matches none of the app's
        // file names and serves as the file that must stay.
        for (const char *name : {"norvel_notes.json", "reminders.json", "norvel_notes.json.tmp.bad-5", "notes.txt"}) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{not json");
            f.close();
            QVERIFY(::chmod(QFile::encodeName(folder + name).constData(), 0644) == 0);
        }
        ProviderContainer c;
        runTask(c.read(meetingNotesProvider).ready());
        runTask(c.read(notificationServiceProvider).initialize());
        // There are three copies: the two set aside when the notes and reminders files fail to
        // load, plus the existing .bad-5 file. That last one is skipped in the mode check because
        // the test itself created it at 0644.
        const QStringList copies = keptAsideCopies(c);
        QCOMPARE(copies.size(), 3);
        for (const QString &copy : copies) {
            if (!copy.endsWith("bad-5"))
                QCOMPARE(fileMode(copy), 0600);
        }

        QVERIFY(runTask(c.read(localDataResetServiceProvider).wipe(localDataResetTargets(c))));
        for (const QString &copy : copies)
            QVERIFY2(!QFile::exists(copy), qPrintable(copy));
        // The unrelated file outlives the wipe even though the wipe cleared the copies beside it.
        QVERIFY(QFile::exists(folder + "notes.txt"));
    }

    // A wipe that stops early (the note file stays) leaves every job running and queued, and the copies
    // kept aside; the wipe that goes through stops the jobs of the notes it erased.
    void aWipeThatStopsEarlyCancelsNoJob_data()
    {
        QTest::addColumn<bool>("some");
        QTest::newRow("every note") << false;
        QTest::newRow("some notes") << true;
    }
    void aWipeThatStopsEarlyCancelsNoJob()
    {
        QFETCH(bool, some);
        MemorySecureStoreGuard store;
        ProviderContainer c;
        MeetingNotesNotifier &notes = c.read(meetingNotesProvider);
        runTask(notes.ready());
        const QString id = *runTask(notes.createNote(MeetingNote({.transcript = "t"})))->id();
        runTask(c.read(meetingNoteRepositoryProvider).pendingSave());
        // A kept-aside copy made by hand; it must survive the failed wipe and go with the
        // successful one.
        const QString copy = AppPaths::appSupportDir() + "/norvel_data/norvel_notes.json.bad-7";
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QStringList cancelled;
        LocalDataResetService::Targets targets = localDataResetTargets(c);
        // The replaced callbacks log each cancellation so the test can see which jobs the wipe
        // stops.
        targets.cancelAllJobs = [&cancelled] { cancelled << QStringLiteral("every job"); };
        targets.cancelJobsOf = [&cancelled](const QString &noteId) { cancelled << noteId; };
        if (some)
            targets.onlyNotes = QSet<QString>{id};
        LocalDataResetService &service = c.read(localDataResetServiceProvider);

        // With every removal failing with EROFS, the note file cannot be deleted, so the wipe
        // returns false.
        WriteFaults::failEvery(WriteFaults::Step::Remove, EROFS);
        QVERIFY(!runTask(service.wipe(targets)));
        // Faults are cleared before the second wipe, so the retry can go through.
        WriteFaults::clear();
        // The failed wipe called neither cancel callback.
        QCOMPARE(cancelled, QStringList{});
        QVERIFY(QFile::exists(copy));

        QVERIFY(runTask(service.wipe(targets)));
        // When onlyNotes is set, only that note's jobs are cancelled; otherwise cancelAllJobs runs
        // once.
        QCOMPARE(cancelled, QStringList{some ? id : QStringLiteral("every job")});
        QVERIFY(!QFile::exists(copy));
    }

    void wipeWithoutAnyFileStillRunsEveryStep()
    {
        MemorySecureStoreGuard store;
        // The store holds a preference while no app files exist on disk, so every step of the wipe
        // runs with nothing to delete.
        runTask(secureStorage().write(PrefKeys::cloudSyncEnabled, QStringLiteral("true")));
        ProviderContainer c;
        LogCapture log;
        runTask(c.read(localDataResetServiceProvider).wipe(localDataResetTargets(c)));
        // The preference is removed, leaving the store empty, and no step logs a failure for a
        // missing file.
        QVERIFY(store.store->entries.isEmpty());
        QVERIFY(log.lines().filter("failed").isEmpty());
        QVERIFY(log.contains("[LocalDataReset] done"));
    }
};

QTEST_GUILESS_MAIN(LocalDataResetServiceTest)
#include "local_data_reset_service_test.moc"
