/*
 * Tests the sync path from several sides: the due rule of SyncManager::syncIfNeeded, how
 * SyncCoordinator keeps edits made during a run, how it joins or queues overlapping requests,
 * refused uploads, broken listings, and a sign-in that changes during a run. The same tests cover
 * the forced-update gate, the version stamp, and semver comparison. Each test works against the
 * fake cloud of CloudAccountFixture; the stamp rows also run on the store emulator. init builds a
 * new home directory, in-memory secure store, account and container for every test, with the
 * version fixed at 1.0.2 build 5, and cleanup releases them and resets the clock.
 */
#include "cloud_account_fixture.h"
#include "cloud_emulators.h"
#include "config/app_service_providers.h"
#include "config/sync_manager.h"
#include "config/sync_outcome_text.h"
#include "config/sync_providers.h"
#include "core/l10n/app_tr.h"
#include "core/utils/clock.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "services/app_version_service.h"
#include "services/doc_timestamp.h"
#include "services/sync_payload_estimator.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <utility>

using namespace norvel;
using namespace norvel::test;

namespace {

// Each value picks how brokenListingFailsTheSync's handler damages the listing reply.
enum Fault {
    CutBody,
    NotJson,
    WrongShape,
    ArrayForObject,
    HugeBody,
    HugeUnannounced,
    EndlessBody,
    RepeatedToken,
    EndlessTokens
};

// A page of the notes collection as the service sends it.
QJsonObject notesPage(const QString &root, int count, const QString &nextToken = {})
{
    QJsonArray docs;
    for (int i = 0; i < count; ++i) {
        // Ids run from cloud0 upward; brokenListingFailsTheSync checks that cloud0 never reaches
        // the repository.
        const QString id = QStringLiteral("cloud%1").arg(i);
        docs.append(
            QJsonObject{{"name", root + "/users/uidA/notes/" + id},
                        {"fields",
                         QJsonObject{{"id", QJsonObject{{"stringValue", id}}},
                                     {"transcript", QJsonObject{{"stringValue", QString(200, QLatin1Char('t'))}}},
                                     {"updated_date", QJsonObject{{"stringValue", "2999-01-01T00:00:00.000Z"}}}}},
                        {"createTime", "2026-01-01T00:00:00.000000Z"},
                        {"updateTime", "2026-01-01T00:00:00.000000Z"}});
    }
    QJsonObject page{{"documents", docs}};
    // With no token, the page counts as the last one.
    if (!nextToken.isEmpty())
        page.insert("nextPageToken", nextToken);
    return page;
}

} // namespace

class SyncManagerTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    std::unique_ptr<MemorySecureStoreGuard> m_prefs;
    std::unique_ptr<CloudAccountFixture> m_account;
    std::unique_ptr<ProviderContainer> m_c;
    int m_run = 0;

    // Goes through the container's provider, not the process-wide instance.
    CloudAuth &auth() { return m_c->read(cloudAuthProvider); }
    // Signs in the fixture's uidA account and waits until the guard is ready for uidA; if the
    // QVERIFY fails, only this helper returns, and the test goes on.
    void signIn()
    {
        runTask(auth().signInWithEmail("a@example.test", "secret-A1"));
        QVERIFY(runTask(m_c->read(crossAccountWipeGuardProvider).readyFor("uidA")));
    }
    MeetingNotesNotifier &notes() { return m_c->read(meetingNotesProvider); }

private Q_SLOTS:
    void init()
    {
        // Each test gets its own numbered home directory, set before the container exists.
        qputenv("NORVEL_HOME_OVERRIDE", (m_home.path() + "/" + QString::number(++m_run)).toUtf8());
        m_prefs = std::make_unique<MemorySecureStoreGuard>();
        m_account = std::make_unique<CloudAccountFixture>();
        m_account->identity.addAccount("a@example.test", "secret-A1", "uidA");
        // A static value, so it is set again at the start of every test.
        SyncManager::waitLimitMs = 2000;
        m_c = std::make_unique<ProviderContainer>();
        // Version 1.0.2 build 5: forcedUpdate's build 6 is one newer than this, and the stamp rows
        // expect these as the last-seen values.
        m_c->read(appVersionServiceProvider).setPackageInfoReaderForTesting([] {
            return AppVersionService::PackageInfo{QStringLiteral("1.0.2"), QStringLiteral("5")};
        });
        m_c->read(crossAccountWipeGuardProvider);
        runTask(notes().ready());
    }
    void cleanup()
    {
        // The version stamp and the update check run on unawaited; let them end against this cloud.
        QTest::qWait(300);
        m_c.reset();
        m_account.reset();
        m_prefs.reset();
        // Puts the clock back between tests.
        Clock::reset();
    }

    void dueRule_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("minutesAgo"); // -1: no last sync stored
        QTest::addColumn<bool>("syncs");
        // The due threshold lies between these two rows: 24 h 59 min is not due, 25 h is due.
        QTest::newRow("24 h 59 min") << true << true << (24 * 60 + 59) << false;
        QTest::newRow("25 h") << true << true << (25 * 60) << true;
        QTest::newRow("never synced") << true << true << -1 << true;
        // A signed-out device never syncs, even when no last sync is stored.
        QTest::newRow("signed out") << false << true << -1 << false;
        QTest::newRow("sync off") << true << false << -1 << false;
    }
    void dueRule()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, enabled);
        QFETCH(int, minutesAgo);
        QFETCH(bool, syncs);
        // For example, 25 h is 1500 minutes, or 90,000,000,000 µs back. For -1 the value points
        // one minute ahead, but it is never written.
        const DateTime last = DateTime::nowUtc().addUs(-qint64(minutesAgo) * 60 * 1000000);
        // Stored before the providers exist: the rule must wait for these, not decide on defaults.
        runTask(secureStorage().write(PrefKeys::cloudSyncEnabled,
                                      enabled ? QStringLiteral("true") : QStringLiteral("false")));
        // Only rows with a last sync store one; -1 leaves the key absent.
        if (minutesAgo >= 0)
            runTask(secureStorage().write(PrefKeys::lastSyncTimestamp, last.toIsoString()));
        if (signedIn)
            signIn();
        // One local note, so a sync shows up as exactly one note write in the cloud.
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("hello")})));

        runTask(SyncManager::syncIfNeeded(*m_c));
        QCOMPARE(noteWrites(m_account->cloud), syncs ? 1 : 0);
        const std::optional<DateTime> now = m_c->read(lastSyncProvider).state();
        if (syncs) {
            // When the sync runs, it stores a time later than the one it started with.
            QVERIFY(now && (minutesAgo < 0 || last < *now));
            QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::success);
        } else {
            // A skipped sync leaves the state at idle, not error.
            QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::idle);
        }
    }

    // A recording job and a star that land while the upload runs survive the sync's write-back; a
    // cloud-only note arrives; a trashed note whose cloud copy exists comes back.
    void changesDuringTheSyncSurvive()
    {
        signIn();
        // This note is still being processed when the sync starts.
        MeetingNote job
            = *runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("rec"), .processing = true})));
        MeetingNote starred = *runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("star me")})));
        MeetingNote trashed = *runTask(notes().createNote(
            MeetingNote({.transcript = QStringLiteral("trash"), .localAudioPath = QStringLiteral("/rec/trash.m4a")})));
        // Trashes the note on this device; its cloud copy is added next, and the end of the test
        // expects deletedAt to be cleared.
        runTask(notes().deleteNote(*trashed.id(), false));
        m_account->cloud.putPlain("users/uidA/notes/" + *trashed.id(), {{"transcript", "trash"}});
        m_account->cloud.putPlain("users/uidA/notes/cloud1", {{"transcript", "from the cloud"}});
        // The cloud has a newer copy of the job's note (another device edited it).
        m_account->cloud.putPlain("users/uidA/notes/" + *job.id(),
                                  {{"transcript", "old cloud"}, {"updated_date", "2999-01-01T00:00:00Z"}});
        // Holds each commit for 300 ms so that the edits below land while the upload waits.
        m_account->cloud.addFault({.match = QStringLiteral("commit"), .delayMs = 300});

        SyncCoordinator &coordinator = m_c->read(syncCoordinatorProvider);
        std::optional<SyncCoordinator::Outcome> outcome;
        auto running = storeWhenDone(coordinator.sync(), &outcome);
        // Waits until the sync has reached the cloud and is still running before making edits.
        QTRY_VERIFY(m_account->cloud.calls.size() > 0 && coordinator.isRunning());
        // Ends the job's processing with the final transcript and summary while the upload is in
        // flight.
        runTask(notes().updateNote(*job.id(),
                                   MeetingNote::Changes{.transcript = QStringLiteral("final transcript"),
                                                        .summary = std::optional<QString>(QStringLiteral("AI summary"))}
                                       .merged(MeetingNote::Changes::processingEnded())
                                       .merged({.processing = false})));
        runTask(notes().toggleStar(*starred.id()));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 15000);
        QVERIFY(outcome->ok);

        MeetingNoteRepository &repo = m_c->read(meetingNoteRepositoryProvider);
        // The local final transcript must win over the newer "old cloud" copy.
        const MeetingNote j = *repo.getById(*job.id());
        QCOMPARE(j.transcript(), QStringLiteral("final transcript"));
        QCOMPARE(j.summary(), std::optional<QString>(QStringLiteral("AI summary")));
        QVERIFY(!j.processing());
        QVERIFY(repo.getById(*starred.id())->starred());
        QVERIFY(repo.getById(QStringLiteral("cloud1")));
        QVERIFY(!repo.getById(*trashed.id())->deletedAt());
        // The recording of the note that came back is still on this device.
        QCOMPARE(repo.getById(*trashed.id())->localAudioPath(),
                 std::optional<QString>(QStringLiteral("/rec/trash.m4a")));
    }

    // A request made while a sync runs gets that sync's outcome only when the running one does all it
    // asks for and has not read the notes yet; otherwise it runs after it.
    void aRequestAskingForMoreRunsAfterTheRunningOne_data()
    {
        QTest::addColumn<QStringList>("langs");
        QTest::addColumn<int>("retries");
        QTest::addColumn<bool>("beforeRead");
        QTest::addColumn<bool>("joins");
        // Only this row joins: the languages and retries are the same, and the notes have not been
        // listed yet.
        QTest::newRow("the same, notes not read yet") << QStringList{"__source__"} << 0 << true << true;
        QTest::newRow("the same, notes read") << QStringList{"__source__"} << 0 << false << false;
        QTest::newRow("another language") << QStringList{"__source__", "fr"} << 0 << true << false;
        QTest::newRow("retries") << QStringList{"__source__"} << 1 << true << false;
    }
    void aRequestAskingForMoreRunsAfterTheRunningOne()
    {
        QFETCH(QStringList, langs);
        QFETCH(int, retries);
        QFETCH(bool, beforeRead);
        QFETCH(bool, joins);
        signIn();
        const MeetingNote n = *runTask(notes().createNote(MeetingNote(
            {.transcript = QStringLiteral("hello"),
             .variantsByLang = {{QStringLiteral("fr"), NoteVariant{.transcript = QStringLiteral("salut")}}}})));
        // The running sync's write fails after a while: it ends in error.
        m_account->cloud.addFault({.match = QStringLiteral("commit"), .status = 503, .delayMs = 300});
        SyncCoordinator &coordinator = m_c->read(syncCoordinatorProvider);
        // Retry sleeps return at once, so the retry row does not wait out its 1000 ms delay.
        coordinator.setSleep([](int) -> QCoro::Task<void> { co_return; });
        // A slow preference store holds the running sync before it lists the notes.
        if (beforeRead)
            m_prefs->store->delayMs = 200;
        std::optional<SyncCoordinator::Outcome> first;
        auto running = storeWhenDone(coordinator.sync(), &first);
        // sync() must mark the coordinator as running as soon as it is called.
        QVERIFY(coordinator.isRunning());
        if (!beforeRead)
            QTRY_VERIFY(m_account->cloud.kinds().contains(QStringLiteral("list")));
        // Confirms each row's premise: the list call has happened only when the row says the notes
        // were read.
        QCOMPARE(m_account->cloud.kinds().contains(QStringLiteral("list")), !beforeRead);
        SyncCoordinator::Request request;
        request.allowedLangs = langs;
        // For example, retries 1 gives the delay list {1000}, and 0 gives an empty list.
        request.retryDelaysMs = QList<int>(retries, 1000);
        std::optional<SyncCoordinator::Outcome> second;
        auto asked = storeWhenDone(coordinator.sync(request), &second);
        // Both outcomes must arrive within 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(first && second, 15000);
        QVERIFY(!first->ok);
        // A joined request shares the first run's failure; a request that runs on its own is
        // expected to succeed.
        QCOMPARE(second->ok, !joins);
        const QVariantMap doc = m_account->cloud.plain("users/uidA/notes/" + *n.id());
        // The fr variant reaches the cloud only in the row that asked for fr.
        QCOMPARE(doc.value("variants_by_lang").toMap().contains(QStringLiteral("fr")), langs.contains("fr"));
    }

    // A refused upload leaves the notes out of the cloud: the fetch still goes on and its notes are stored,
    // but the sync fails saying why, the last-sync time stays, and the notes count as not in the cloud.
    void aRefusedUploadFetchesAndLeavesTheNotesAtRisk_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("why");
        // The enum is carried as an int in the data row.
        QTest::newRow("no Original") << int(FirestoreSyncService::Refusal::SourceMissing)
                                     << "syncNothingUploadedNoSource";
        QTest::newRow("over the cap") << int(FirestoreSyncService::Refusal::OverCap) << "syncNothingUploadedOverCap";
    }
    void aRefusedUploadFetchesAndLeavesTheNotesAtRisk()
    {
        QFETCH(int, refusal);
        QFETCH(QString, why);
        const bool overCap = refusal == int(FirestoreSyncService::Refusal::OverCap);
        signIn();
        m_account->cloud.putPlain("users/uidA/notes/cloud1",
                                  {{"transcript", "from the cloud"}, {"updated_date", "2020-01-01T00:00:00Z"}});
        // The over-cap row's note is exactly syncPayloadHardCapBytes characters long. The other
        // row keeps "hi" but allows only fr, which is the case this row calls no Original.
        const QString transcript
            = overCap ? QString(SyncPayloadEstimator::syncPayloadHardCapBytes, QLatin1Char('a')) : QStringLiteral("hi");
        // One hour earlier, as 3600 × 1,000,000 µs.
        const DateTime before = DateTime::nowUtc().addUs(-3600LL * 1000000);
        runTask(m_c->read(lastSyncProvider).update(before));
        runTask(notes().createNote(MeetingNote({.transcript = transcript})));
        SyncCoordinator::Request request;
        if (!overCap)
            request.allowedLangs = {QStringLiteral("fr")};
        const auto outcome = runTask(m_c->read(syncCoordinatorProvider).sync(request));
        QVERIFY(!outcome.ok);
        QCOMPARE(int(outcome.refusal), refusal);
        // The one fetched note is cloud1, and it is stored even though the upload was refused.
        QCOMPARE(outcome.fetched, 1);
        QCOMPARE(noteWrites(m_account->cloud), 0);
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::error);
        // The last-sync time stays at the value set before the sync.
        QCOMPARE(m_c->read(lastSyncProvider).state(), std::optional<DateTime>(before));
        QVERIFY(m_c->read(meetingNoteRepositoryProvider).getById(QStringLiteral("cloud1")));
        // The snack joins the general failure text and the refusal's own text with ": ".
        QCOMPARE(SyncOutcomeText::snack(outcome), AppTr::t("syncFailed") + QStringLiteral(": ") + AppTr::t(why));
        // The single local note counts as not in the cloud.
        QCOMPARE(NotesNotUploadedNotifier::countAtRisk(m_c->read(meetingNoteRepositoryProvider).listAll(),
                                                       m_c->read(lastSyncProvider).state(),
                                                       m_c->read(notesNotUploadedProvider).state()),
                 1);
    }

    // Broken answers to the listing of the cloud notes: each is an error, in bounded time and memory, and
    // the device's notes stay exactly as they were.
    void brokenListingFailsTheSync_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("why"); // part of the sync's error text
        QTest::newRow("cut body") << int(CutBody) << "before the reply was complete";
        QTest::newRow("not JSON") << int(NotJson) << "malformed reply";
        QTest::newRow("documents not a list") << int(WrongShape) << "malformed reply";
        QTest::newRow("array for an object") << int(ArrayForObject) << "malformed reply";
        QTest::newRow("50 MiB body") << int(HugeBody) << "reply larger than 32 MiB";
        QTest::newRow("50 MiB body, no length") << int(HugeUnannounced) << "reply larger than 32 MiB";
        QTest::newRow("endless body") << int(EndlessBody) << "reply larger than 32 MiB";
        QTest::newRow("repeated page token") << int(RepeatedToken) << "page token repeated";
        QTest::newRow("a new page token every time") << int(EndlessTokens) << "goes on past 1000 pages";
    }
    void brokenListingFailsTheSync()
    {
        QFETCH(int, fault);
        QFETCH(QString, why);
        FakeCloud &cloud = m_account->cloud;
        const QString root = QStringLiteral("projects/") + cloud.projectId() + "/databases/(default)/documents";
        const QString notesPath = "/" + root + "/users/uidA/notes";
        int pages = 0;
        // The handler works as in the other broken-listing test: a GET on the exact path gets the
        // damaged reply, and anything else gets a 404.
        cloud.addHandler(notesPath, [&, fault](const HttpRequest &req) {
            if (req.path != notesPath || req.method != "GET")
                return FakeCloud::error(404, "NOT_FOUND", "not in this test");
            HttpResponse r = HttpResponse::json(notesPage(root, 40));
            switch (Fault(fault)) {
            case CutBody:
                r.cutAfterBytes = r.body.size() / 2;
                break;
            case NotJson:
                r = HttpResponse::text("<html>Service Unavailable</html>");
                break;
            case WrongShape:
                r = HttpResponse::json(QJsonObject{{"documents", notesPage(root, 1)}});
                break;
            case ArrayForObject:
                r = HttpResponse::json(QJsonDocument(QJsonArray{notesPage(root, 1)}));
                break;
            case HugeBody:
            case HugeUnannounced:
                // 52,428,800 spaces inside valid JSON, so only the 32 MiB limit rejects it.
                r.body = "{\"documents\":[" + QByteArray(50 * 1024 * 1024, ' ') + "]}";
                r.sendContentLength = fault == HugeBody;
                break;
            case EndlessBody:
                r.body = QByteArray(64 * 1024, ' ');
                r.endless = true;
                break;
            case RepeatedToken:
                r = HttpResponse::json(notesPage(root, 3, QStringLiteral("again")));
                break;
            case EndlessTokens:
                // A new token on every page, so the listing never ends by itself.
                r = HttpResponse::json(notesPage(root, 1, QStringLiteral("p%1").arg(++pages)));
                break;
            }
            return r;
        });

        MeetingNotesNotifier &notes = m_c->read(meetingNotesProvider);
        runTask(auth().signInWithEmail("a@example.test", "secret-A1"));
        QVERIFY(runTask(m_c->read(crossAccountWipeGuardProvider).readyFor("uidA")));
        runTask(notes.createNote(MeetingNote({.transcript = QStringLiteral("one"), .title = QStringLiteral("kept")})));
        runTask(notes.createNote(MeetingNote({.transcript = QStringLiteral("two"), .title = QStringLiteral("also")})));
        MeetingNoteRepository &repo = m_c->read(meetingNoteRepositoryProvider);
        // Waits for the save so that the snapshot and the reload both reflect the disk.
        runTask(repo.pendingSave());
        const QList<MeetingNote> before = repo.listAll();

        std::optional<SyncCoordinator::Outcome> outcome;
        auto running = storeWhenDone(m_c->read(syncCoordinatorProvider).sync(), &outcome);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000);

        QVERIFY(!outcome->ok);
        QVERIFY2(outcome->error.contains(why), qPrintable(outcome->error));
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::error);
        // The sync failed, so it stores no last-sync time.
        QVERIFY(!m_c->read(lastSyncProvider).state());
        runTask(repo.loadFromDisk());
        QCOMPARE(repo.listAll(), before);
        // No listed note was stored.
        QVERIFY(!repo.getById(QStringLiteral("cloud0")));
    }

    // The sign-in a sync began for stops being the current one while it runs: before its upload (another
    // account signs in, the same one signs in again, a sign-out begins), or after the upload, before the
    // version stamp. The sync writes nothing more, under no account, and ends saying the account changed.
    void aSyncWritesOnlyWhileItsSignInHolds_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("afterUpload");
        QTest::newRow("another account, before the upload") << "another account" << false;
        QTest::newRow("the same account again, before the upload") << "the same account again" << false;
        QTest::newRow("a sign-out begun, before the upload") << "a sign-out begun" << false;
        QTest::newRow("another account, before the stamp") << "another account" << true;
    }
    void aSyncWritesOnlyWhileItsSignInHolds()
    {
        QFETCH(QString, change);
        QFETCH(bool, afterUpload);
        signIn();
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("of A")})));
        SyncCoordinator &coordinator = m_c->read(syncCoordinatorProvider);
        FakeCloud &cloud = m_account->cloud;
        // Once, from inside the cloud's handling of a request, while the sync waits for its answer.
        auto signingOut = std::make_shared<std::optional<QCoro::Task<void>>>();
        // The lambda is copied into a hook or a handler, so its flag and task sit behind shared
        // pointers. std::exchange returns the old flag, so only the first call makes the change.
        const auto changeAccount = [this, change, signingOut, changed = std::make_shared<bool>(false)] {
            if (std::exchange(*changed, true))
                return;
            if (change == QLatin1String("a sign-out begun")) {
                *signingOut = m_c->read(syncCoordinatorProvider).beginSignOut();
                return;
            }
            const QString uid = change == QLatin1String("another account") ? "uidB" : "uidA";
            // The same-account row signs uidA out and back in, so the session changes even though
            // the uid stays the same.
            auth().signOut();
            auth().setSession(CloudUser{uid, {}, {}, {}}, "test-id-token." + uid, {},
                              std::numeric_limits<qint64>::max());
        };
        if (afterUpload) {
            // After the upload, the change happens just before the commit; otherwise it happens
            // when the notes are listed, and that handler answers with no notes.
            cloud.beforeCommit = changeAccount;
        } else {
            cloud.addHandler("/projects/" + cloud.projectId() + "/databases/(default)/documents/users/uidA/notes",
                             [changeAccount](const HttpRequest &) {
                                 changeAccount();
                                 return HttpResponse::json(QJsonObject{});
                             });
        }

        const SyncCoordinator::Outcome outcome = runTask(coordinator.sync());
        QCOMPARE(outcome.error, QStringLiteral("the account changed during the sync"));
        // A change made after the upload still leaves that one commit in the cloud.
        QCOMPARE(noteWrites(cloud), afterUpload ? 1 : 0);
        // The stamp, started after the upload, has ended: refused and rolled back, or written.
        if (afterUpload)
            QTRY_VERIFY(cloud.kinds().contains(QStringLiteral("rollback")) || cloud.has("users/uidA/meta/app_version")
                        || cloud.has("users/uidB/meta/app_version"));
        // Nothing was written under uidB, in any row.
        QCOMPARE(cloud.idsIn("users/uidB/notes"), QStringList());
        QVERIFY(!cloud.has("users/uidA/meta/app_version"));
        QVERIFY(!cloud.has("users/uidB/meta/app_version"));
        // Only the sign-out row holds a task; it is awaited, and then the sign-out is ended.
        if (*signingOut) {
            runTask(std::move(**signingOut));
            coordinator.endSignOut();
        }
        // The hook captures this test's state, so it is cleared before the fixture is reset.
        cloud.beforeCommit = nullptr;
    }

    void forcedUpdate_data()
    {
        QTest::addColumn<qint64>("maxBuild");
        QTest::addColumn<bool>("blocked");
        // The cloud's build 6 is newer than this copy's build 5, so the app is blocked.
        QTest::newRow("one build newer") << qint64(6) << true;
        QTest::newRow("same build") << qint64(5) << false;
    }
    void forcedUpdate()
    {
        QFETCH(qint64, maxBuild);
        QFETCH(bool, blocked);
        m_account->cloud.putPlain("users/uidA/meta/app_version", {{"max_semver", "1.0.2"}, {"max_build", maxBuild}});
        ForceUpdateNotifier &force = m_c->read(forceUpdateRequiredProvider);
        signIn();
        // The check that sign-in starts may end later, so wait for the blocked state before the
        // explicit check.
        if (blocked)
            QTRY_VERIFY(force.state());
        runTask(force.check());
        QCOMPARE(force.state(), blocked);
        QCOMPARE(m_c->read(appVersionServiceProvider).maxSemver(), std::optional<QString>(QStringLiteral("1.0.2")));

        // An outdated copy only fetches: it writes no cloud note.
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("hello")})));
        const auto outcome = runTask(m_c->read(syncCoordinatorProvider).sync());
        // A blocked copy only fetches.
        QCOMPARE(outcome.fetchOnly, blocked);
        QCOMPARE(noteWrites(m_account->cloud), blocked ? 0 : 1);
    }

    // The same rows on the fake and on the real store emulator, where the transaction's read and commit
    // meet the real server.
    void stampRaisesOnlyWhenGreater_data()
    {
        QTest::addColumn<bool>("emulator");
        QTest::addColumn<QString>("storedSemver");
        QTest::addColumn<qint64>("storedBuild");
        QTest::addColumn<QString>("maxSemver");
        QTest::addColumn<qint64>("maxBuild");
        // Each of the four rows runs twice, once on the fake cloud and once on the emulator.
        for (const bool emulator : {false, true}) {
            const char *on = emulator ? "emulator: " : "fake: ";
            // With no stored record, the stamp writes this copy's 1.0.2 build 5 as the maximum.
            QTest::addRow("%sno record", on) << emulator << "" << qint64(0) << "1.0.2" << qint64(5);
            QTest::addRow("%solder build", on) << emulator << "1.0.2" << qint64(3) << "1.0.2" << qint64(5);
            // A stored build 7 is greater than 5, so it stays.
            QTest::addRow("%snewer build stays", on) << emulator << "1.0.2" << qint64(7) << "1.0.2" << qint64(7);
            // Version pieces compare as numbers: 10 is greater than 2, so 1.0.10 stays.
            QTest::addRow("%snewer version stays", on) << emulator << "1.0.10" << qint64(1) << "1.0.10" << qint64(1);
        }
    }
    void stampRaisesOnlyWhenGreater()
    {
        QFETCH(bool, emulator);
        QFETCH(QString, storedSemver);
        QFETCH(qint64, storedBuild);
        QFETCH(QString, maxSemver);
        QFETCH(qint64, maxBuild);
        const QString path = QStringLiteral("users/uidA/meta/app_version");
        const QVariantMap stored{{"max_semver", storedSemver}, {"max_build", storedBuild}};
        QVariantMap doc;
        if (emulator) {
            REQUIRE_CLOUD_EMULATORS(emu);
            const QString project = emu->newProject();
            // Each emulator row gets a new project, so stored records do not carry over between
            // rows.
            emu->pointDeploymentAt(project);
            if (!storedSemver.isEmpty())
                emu->putPlain(project, path, stored);
            CloudEmulators::signInAs(auth(), QStringLiteral("uidA"));
            QVERIFY(runTask(m_c->read(crossAccountWipeGuardProvider).readyFor("uidA")));
            runTask(m_c->read(appVersionServiceProvider).stampVersion());
            const std::optional<QVariantMap> written = emu->plain(project, path);
            QVERIFY(written);
            doc = *written;
        } else {
            if (!storedSemver.isEmpty())
                m_account->cloud.putPlain(path, stored);
            signIn();
            runTask(m_c->read(appVersionServiceProvider).stampVersion());
            doc = m_account->cloud.plain(path);
            // On the fake cloud, the stamp must go through a transaction.
            QVERIFY(m_account->cloud.kinds().contains(QStringLiteral("beginTransaction")));
        }
        QCOMPARE(doc.value("max_semver").toString(), maxSemver);
        QCOMPARE(doc.value("max_build").toLongLong(), maxBuild);
        // The last-seen fields always hold this copy's version, whatever the maximum is.
        QCOMPARE(doc.value("last_seen_semver").toString(), QStringLiteral("1.0.2"));
        QCOMPARE(doc.value("last_seen_build").toLongLong(), qint64(5));
        // last_seen_at is stored as a document timestamp, not as a string.
        QCOMPARE(doc.value("last_seen_at").metaType(), QMetaType::fromType<DocTimestamp>());
    }

    void compareSemver_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        // A missing third piece counts as 0.
        QTest::newRow("1.2 = 1.2.0") << "1.2"
                                     << "1.2.0" << 0;
        // Pieces compare as numbers, not as text: 10 is greater than 9.
        QTest::newRow("1.10.0 > 1.9.9") << "1.10.0"
                                        << "1.9.9" << 1;
        QTest::newRow("2.0.0 > 1.99.99") << "2.0.0"
                                         << "1.99.99" << 1;
        // Only the first three pieces count.
        QTest::newRow("fourth piece ignored") << "1.2.3.9"
                                              << "1.2.3.1" << 0;
        // The "3-beta" piece counts as 0, so the two versions are equal.
        QTest::newRow("3-beta counts 0") << "1.2.3-beta"
                                         << "1.2.0" << 0;
    }
    void compareSemver()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = AppVersionService::compareSemver(a, b);
        // Reduces any result to its sign; for example, r = 7 gives 1 - 0 = 1, and r = -2 gives 0 -
        // 1 = -1.
        QCOMPARE((r > 0) - (r < 0), sign);
    }
};

QTEST_MAIN(SyncManagerTest)
#include "sync_manager_test.moc"
