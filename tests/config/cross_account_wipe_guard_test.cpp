#include "cloud_account_fixture.h"
#include "cloud_emulators.h"
#include "config/account_collaborators.h"
#include "config/app_service_providers.h"
#include "config/auth_providers.h"
#include "config/gemini_api_key_notifier.h"
#include "config/note_providers.h"
#include "config/notes_not_uploaded_notifier.h"
#include "config/sync_providers.h"
#include "core/l10n/app_tr.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/last_account_file.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "faulty_keychain.h"
#include "memory_secure_store.h"
#include "services/app_version_service.h"
#include "services/telemetry_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Answers the guard's questions before notes not in the cloud are erased.
struct ScriptedAccountChange : AccountChangeUi
{
    bool erase = true;
    QList<int> asked;
    QList<int> trashedAsked;
    QList<bool> keptAsideAsked;
    QList<int> askedWhetherOwn;
    QCoro::Task<bool> confirmAccountChange(AtRisk atRisk) override
    {
        asked << atRisk.notes;
        trashedAsked << atRisk.trashed;
        keptAsideAsked << atRisk.keptAside;
        co_return erase;
    }
    QCoro::Task<Claim> claimNotes(AtRisk atRisk) override
    {
        askedWhetherOwn << atRisk.notes + atRisk.trashed;
        co_return erase ? Claim::erase : Claim::mine;
    }
};

int noneAtRisk(const QList<MeetingNote> &)
{
    return 0;
}

// One run of the program: its container with the guard watched and the question answered, with the
// counts the sign-out's question shows.
struct Run
{
    ProviderContainer c;
    explicit Run(AccountChangeUi &ui)
    {
        c.read(appVersionServiceProvider).setPackageInfoReaderForTesting([] {
            return AppVersionService::PackageInfo{QStringLiteral("1.0.2"), QStringLiteral("5")};
        });
        runTask(c.read(cloudAuthProvider).restoreSession());
        c.read(crossAccountWipeGuardProvider)
            .setQuestion({&ui,
                          [this](const QList<MeetingNote> &notes) {
                              return NotesNotUploadedNotifier::countAtRisk(notes, c.read(lastSyncProvider).state(),
                                                                           c.read(notesNotUploadedProvider).state());
                          },
                          [this](const QList<MeetingNote> &notes) {
                              return NotesNotUploadedNotifier::countNotBackedUp(
                                  notes, c.read(lastSyncProvider).state(), c.read(notesNotUploadedProvider).state());
                          }});
        runTask(c.read(meetingNotesProvider).ready());
    }
    CloudAuth &auth() { return c.read(cloudAuthProvider); }
    MeetingNotesNotifier &notes() { return c.read(meetingNotesProvider); }
    MeetingNoteRepository &repo() { return c.read(meetingNoteRepositoryProvider); }
    SyncCoordinator::Outcome sync() { return runTask(c.read(syncCoordinatorProvider).sync()); }
    QStringList ids()
    {
        QStringList out;
        for (const MeetingNote &n : repo().listAll())
            out << *n.id();
        return out;
    }
};

// The account's sessions end at their next token refresh, as when it is disabled or its password changes.
void endSession(CloudEmulators *emu, CloudAuth &auth, const QString &uid)
{
    emu->setDisabled(uid, true);
    try {
        runTask(auth.idToken(true));
    } catch (const AuthException &) { }
    QVERIFY(!auth.currentUser());
}

std::optional<QString> storedUid()
{
    return runTask(secureStorage().read(PrefKeys::lastSignedInUid));
}

// The record beside the notes as an earlier build reads it: the whole file, trimmed.
QString fileAsAnEarlierBuildReadsIt()
{
    QFile f(LastAccountFile::path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QStringLiteral("<none>");
}

// The record beside the notes holding exactly these bytes, as another build or a damaged disk left it.
void leaveFile(const QByteArray &content)
{
    LastAccountFile::write(QStringLiteral("placeholder"), std::nullopt);
    QFile f(LastAccountFile::path());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

class CrossAccountWipeGuardTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    std::unique_ptr<MemorySecureStoreGuard> m_prefs;
    std::unique_ptr<CloudAccountFixture> m_account;
    FakeCloud *m_cloud = nullptr;
    FakeIdentity *m_identity = nullptr;

    QString noteFile() const { return AppPaths::appSupportDir() + "/norvel_data/norvel_notes.json"; }

private Q_SLOTS:
    void init()
    {
        qputenv("NORVEL_HOME_OVERRIDE", (m_home.path() + "/" + QString::number(qrand())).toUtf8());
        m_prefs = std::make_unique<MemorySecureStoreGuard>();
        m_account = std::make_unique<CloudAccountFixture>();
        m_cloud = &m_account->cloud;
        m_identity = &m_account->identity;
        m_identity->addAccount("a@example.test", "secret-A1", "uidA");
        m_identity->addAccount("b@example.test", "secret-B1", "uidB");
    }
    void cleanup()
    {
        WriteFaults::clear();
        QTest::qWait(300); // the version stamp runs on unawaited
        m_account.reset();
        m_prefs.reset();
    }

    // A's session ends without the account screen; B signs in and B's sync starts at once, whatever the
    // keychain does: none of A's notes stays on the device or reaches B's cloud, nor do A's event logs.
    void anotherAccountNeverSeesTheFirstOnesNotes_data()
    {
        QTest::addColumn<int>("delayMs"); // of every keychain request once A's session has ended
        QTest::addColumn<int>("failedReads"); // reads of the last uid that fail; -1: every one
        QTest::newRow("keychain answers at once") << 0 << 0;
        QTest::newRow("slow keychain") << 400 << 0;
        QTest::newRow("read fails, then works") << 0 << 2;
        QTest::newRow("read keeps failing") << 0 << -1;
    }
    void anotherAccountNeverSeesTheFirstOnesNotes()
    {
        QFETCH(int, delayMs);
        QFETCH(int, failedReads);
        CrossAccountWipeGuard::retryDelaysMs = {20, 50};
        ProviderContainer c;
        c.read(appVersionServiceProvider).setPackageInfoReaderForTesting([] {
            return AppVersionService::PackageInfo{QStringLiteral("1.0.2"), QStringLiteral("5")};
        });
        CloudAuth &cloudAuth = c.read(cloudAuthProvider);
        ScriptedAccountChange question; // A's notes are all in the cloud
        c.read(crossAccountWipeGuardProvider).setQuestion({&question, noneAtRisk, noneAtRisk});
        MeetingNotesNotifier *notes = &c.read(meetingNotesProvider);
        runTask(notes->ready());
        SyncCoordinator &coordinator = c.read(syncCoordinatorProvider);

        runTask(cloudAuth.signInWithEmail("a@example.test", "secret-A1"));
        QStringList idsOfA;
        for (const char *title : {"A one", "A two"})
            idsOfA << *runTask(notes->createNote(MeetingNote({.transcript = "words", .title = title})))->id();
        runTask(c.read(meetingNoteRepositoryProvider).pendingSave());
        QVERIFY(runTask(coordinator.sync()).ok);
        QCOMPARE(m_cloud->idsIn("users/uidA/notes").size(), 2);
        // Yesterday's event log, written while A used the device.
        TelemetryService &telemetry = c.read(telemetryServiceProvider);
        runTask(telemetry.init());
        const QString logOfA = telemetry.logDir() + "/norvel-"
            + TelemetryService::utcDateKey(Clock::nowUs() - qint64(24) * 3600 * 1000000) + ".log";
        QFile log(logOfA);
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("{\"ev\":\"of A\"}\n");
        log.close();

        // Revoked: the next token refresh ends A's session; nothing is wiped yet.
        m_identity->revokeSessions("uidA");
        try {
            runTask(cloudAuth.idToken(true));
        } catch (const AuthException &) { }
        QVERIFY(!cloudAuth.currentUser());
        QCOMPARE(m_prefs->store->entries.value(PrefKeys::lastSignedInUid), QStringLiteral("uidA"));

        m_prefs->store->delayMs = delayMs;
        m_prefs->store->failReads = failedReads;
        m_prefs->store->failReadKeys = {PrefKeys::lastSignedInUid};
        runTask(cloudAuth.signInWithEmail("b@example.test", "secret-B1"));
        const SyncCoordinator::Outcome outcome = runTask(coordinator.sync());
        QTest::qWait(200); // a log upload would have been started by now

        QVERIFY(m_cloud->idsIn("users/uidB/notes").isEmpty());
        QCOMPARE(m_cloud->idsIn("users/uidA/notes").size(), 2);
        for (const QString &path : m_cloud->files.keys())
            QVERIFY2(!path.startsWith("user-logs/uidB/"), qPrintable(path));
        if (failedReads >= 0) {
            QVERIFY2(outcome.ok, qPrintable(outcome.error));
            QCOMPARE(m_prefs->store->entries.value(PrefKeys::lastSignedInUid), QStringLiteral("uidB"));
            QFile file(noteFile());
            const QByteArray stored = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            for (const QString &id : idsOfA)
                QVERIFY(!stored.contains(id.toUtf8()));
            QVERIFY(c.read(meetingNoteRepositoryProvider).listAll().isEmpty());
            QVERIFY(!QFile::exists(logOfA));
        } else {
            // The device cannot tell whose notes it holds: it wipes nothing and syncs nothing.
            QVERIFY(!outcome.ok);
            QCOMPARE(outcome.error, AppTr::t(QStringLiteral("syncAccountUnconfirmed")));
            QCOMPARE(c.read(syncStateProvider).state(), SyncState::error);
            QCOMPARE(m_prefs->store->entries.value(PrefKeys::lastSignedInUid), QStringLiteral("uidA"));
            QVERIFY(!c.read(crossAccountWipeGuardProvider).settledUid());
            // Once the keychain answers again, the next sync checks again and goes ahead.
            m_prefs->store->failReads = 0;
            QVERIFY(runTask(coordinator.sync()).ok);
            QVERIFY(m_cloud->idsIn("users/uidB/notes").isEmpty());
            QVERIFY(c.read(meetingNoteRepositoryProvider).listAll().isEmpty());
            QVERIFY(!QFile::exists(logOfA));
        }
        // B's session survived the wipe of the preferences.
        QCOMPARE(cloudAuth.currentUser()->uid, QStringLiteral("uidB"));
        QVERIFY(m_account->session->entries.value("session").contains("uidB"));
    }

    // The keychain refuses to record B as the last account: B's sync waits with the message of a failed
    // read, and the notes B makes meanwhile are still there at the next start, then reach B's cloud.
    void notesOfAnAccountTheKeychainCannotRecordSurvive_data()
    {
        QTest::addColumn<int>("refusals"); // changes of the last uid the keychain refuses; -1: until it heals
        QTest::newRow("refused twice") << 2;
        QTest::newRow("refused until it heals") << -1;
    }
    void notesOfAnAccountTheKeychainCannotRecordSurvive()
    {
        QFETCH(int, refusals);
        REQUIRE_CLOUD_EMULATORS(emu);
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        const EmulatorUser a = emu->signUp(QStringLiteral("a"));
        const EmulatorUser b = emu->signUp(QStringLiteral("b"));
        FaultyKeychainGuard keychain;
        CrossAccountWipeGuard::retryDelaysMs = {20, 50};
        ScriptedAccountChange question;
        auto run = std::make_unique<Run>(question);
        runTask(run->auth().signInWithEmail(a.email, a.password));
        runTask(run->notes().createNote(MeetingNote({.transcript = "of A"})));
        QVERIFY(run->sync().ok);
        endSession(emu, run->auth(), a.uid);

        keychain.keychain->failChangeKeys = {PrefKeys::lastSignedInUid};
        keychain.keychain->failChanges = refusals;
        runTask(run->auth().signInWithEmail(b.email, b.password));
        const SyncCoordinator::Outcome first = run->sync();
        QVERIFY(run->ids().isEmpty()); // A's note, safe in A's cloud, is gone
        if (refusals < 0) {
            QCOMPARE(fileAsAnEarlierBuildReadsIt(), b.uid); // B's, for an earlier build too
            QVERIFY(!first.ok);
            QCOMPARE(first.error, AppTr::t(QStringLiteral("syncAccountUnconfirmed")));
        } else {
            QVERIFY2(first.ok, qPrintable(first.error));
        }
        const QString ofB = *runTask(run->notes().createNote(MeetingNote({.transcript = "of B"})))->id();
        runTask(run->repo().pendingSave());

        // The next start, with B's session restored and the keychain as it was.
        run.reset();
        run = std::make_unique<Run>(question);
        QCOMPARE(run->auth().currentUser()->uid, b.uid);
        QTRY_VERIFY(run->c.read(crossAccountWipeGuardProvider).isSettled());
        QCOMPARE(run->ids(), QStringList{ofB});
        keychain.keychain->failChanges = 0;
        const SyncCoordinator::Outcome later = run->sync();
        QVERIFY2(later.ok, qPrintable(later.error));
        QCOMPARE(run->ids(), QStringList{ofB});
        QCOMPARE(emu->idsIn(project, "users/" + b.uid + "/notes"), QStringList{ofB});
        QCOMPARE(emu->idsIn(project, "users/" + a.uid + "/notes").size(), 1);
        QCOMPARE(storedUid(), b.uid);
        QVERIFY(question.asked.isEmpty());
    }

    // A's note file cannot be deleted (the disk takes no changes): the wipe stops, B's sync waits with its
    // own message, and A's notes never reach B's cloud, not even after a restart. Once the disk takes
    // changes again the wipe ends and B syncs.
    void failedWipeNeverHandsTheNotesOn()
    {
        REQUIRE_CLOUD_EMULATORS(emu);
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        const EmulatorUser a = emu->signUp(QStringLiteral("a"));
        const EmulatorUser b = emu->signUp(QStringLiteral("b"));
        FaultyKeychainGuard keychain;
        ScriptedAccountChange question;
        auto run = std::make_unique<Run>(question);
        runTask(run->auth().signInWithEmail(a.email, a.password));
        for (const char *text : {"A one", "A two"})
            runTask(run->notes().createNote(MeetingNote({.transcript = text})));
        QVERIFY(run->sync().ok);
        endSession(emu, run->auth(), a.uid);

        WriteFaults::failEvery(WriteFaults::Step::Remove, EROFS);
        runTask(run->auth().signInWithEmail(b.email, b.password));
        const QString paused = AppTr::t(QStringLiteral("syncPreviousNotesKept"));
        const SyncCoordinator::Outcome first = run->sync();
        QVERIFY(!first.ok);
        QCOMPARE(first.error, paused);
        QCOMPARE(storedUid(), a.uid);
        QVERIFY(QFile::exists(noteFile()));

        run.reset();
        run = std::make_unique<Run>(question);
        QCOMPARE(run->auth().currentUser()->uid, b.uid);
        const SyncCoordinator::Outcome afterRestart = run->sync();
        QVERIFY(!afterRestart.ok);
        QCOMPARE(afterRestart.error, paused);
        QVERIFY(emu->idsIn(project, "users/" + b.uid + "/notes").isEmpty());

        WriteFaults::clear();
        const SyncCoordinator::Outcome healed = run->sync();
        QVERIFY2(healed.ok, qPrintable(healed.error));
        QVERIFY(!QFile::exists(noteFile()));
        QVERIFY(run->ids().isEmpty());
        QCOMPARE(storedUid(), b.uid);
        QVERIFY(emu->idsIn(project, "users/" + b.uid + "/notes").isEmpty());
        QCOMPARE(emu->idsIn(project, "users/" + a.uid + "/notes").size(), 2);
    }

    // A wipe of A's notes for B fails; the disk takes changes again, and A, not B, signs in next: A makes a
    // note and edits the old one. That wipe was B's alone: when B signs in again it asks with the ordinary
    // count, and neither erases A's edit unasked nor hands A's new note to B's cloud.
    void aFailedWipeIsRetriedOnlyForItsOwnChange_data()
    {
        QTest::addColumn<bool>("restart"); // before A signs in again
        QTest::addColumn<bool>("signOutHere"); // B signs out through the account screen instead
        QTest::addColumn<bool>("syncNew"); // A syncs the new note before the edit
        QTest::addColumn<bool>("erase"); // the answer to the question
        QTest::newRow("A back in the same run") << false << false << false << false;
        QTest::newRow("A back after a restart") << true << false << false << true;
        QTest::newRow("A synced the new note") << false << false << true << true;
        QTest::newRow("B signed out here") << false << true << false << true;
    }
    void aFailedWipeIsRetriedOnlyForItsOwnChange()
    {
        QFETCH(bool, restart);
        QFETCH(bool, signOutHere);
        QFETCH(bool, syncNew);
        QFETCH(bool, erase);
        REQUIRE_CLOUD_EMULATORS(emu);
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        const EmulatorUser a = emu->signUp(QStringLiteral("a"));
        const EmulatorUser b = emu->signUp(QStringLiteral("b"));
        ScriptedAccountChange question;
        auto run = std::make_unique<Run>(question);
        runTask(run->auth().signInWithEmail(a.email, a.password));
        const QString old = *runTask(run->notes().createNote(MeetingNote({.transcript = "of A"})))->id();
        QVERIFY(run->sync().ok);
        endSession(emu, run->auth(), a.uid);

        WriteFaults::failEvery(WriteFaults::Step::Remove, EROFS);
        runTask(run->auth().signInWithEmail(b.email, b.password));
        QVERIFY(!run->sync().ok);
        QVERIFY(run->c.read(crossAccountWipeGuardProvider).wipeFailedFor(b.uid));
        WriteFaults::clear();
        if (signOutHere) {
            QVERIFY(runTask(accountCollaborators(run->c).wipeLocalData()).notesErased);
            run->auth().signOut();
        } else {
            endSession(emu, run->auth(), b.uid);
        }
        if (restart) {
            run.reset();
            run = std::make_unique<Run>(question);
        }

        emu->setDisabled(a.uid, false);
        runTask(run->auth().signInWithEmail(a.email, a.password));
        QVERIFY(run->sync().ok);
        const QString made = *runTask(run->notes().createNote(MeetingNote({.transcript = "new of A"})))->id();
        if (syncNew)
            QVERIFY(run->sync().ok);
        runTask(run->notes().updateNote(old, {.transcript = QStringLiteral("edit of A")}));
        runTask(run->repo().pendingSave());
        endSession(emu, run->auth(), a.uid);

        emu->setDisabled(b.uid, false);
        question.erase = erase;
        runTask(run->auth().signInWithEmail(b.email, b.password));
        QTRY_VERIFY(run->c.read(crossAccountWipeGuardProvider).isSettled());
        QCOMPARE(question.asked, QList<int>{syncNew ? 1 : 2});
        if (erase) {
            QVERIFY(run->ids().isEmpty());
            QVERIFY(run->sync().ok);
        } else {
            QTRY_VERIFY(!run->auth().currentUser());
            QCOMPARE(run->repo().getById(old)->transcript(), QStringLiteral("edit of A"));
            QVERIFY(run->repo().getById(made));
        }
        QVERIFY(emu->idsIn(project, "users/" + b.uid + "/notes").isEmpty());
    }

    // A sync takes the signed-in account's own notes and those made signed out, never a note of another
    // account on the device nor one two accounts changed; those stay on the device as they were.
    void aSyncTakesOnlyTheSignedInAccountsNotes()
    {
        REQUIRE_CLOUD_EMULATORS(emu);
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        const EmulatorUser a = emu->signUp(QStringLiteral("a"));
        ScriptedAccountChange question;
        Run run(question);
        runTask(run.auth().signInWithEmail(a.email, a.password));
        QVERIFY(run.sync().ok);
        const DateTime now = DateTime::nowWithOffset();
        const auto left = [&](const char *id, std::optional<QString> owner) {
            run.repo().upsert(MeetingNote(
                {.id = id, .transcript = id, .createdDate = now, .updatedDate = now, .ownerUid = std::move(owner)}));
            return QString::fromLatin1(id);
        };
        const QString ofB = left("of-b", QStringLiteral("uid-of-b"));
        const QString ofTwo = left("of-two", QString());
        const QString signedOut = left("signed-out", std::nullopt);
        const QString own = *runTask(run.notes().createNote(MeetingNote({.transcript = "own"})))->id();
        QVERIFY(run.sync().ok);
        QStringList inCloud = emu->idsIn(project, "users/" + a.uid + "/notes");
        inCloud.sort();
        QStringList expected{own, signedOut};
        expected.sort();
        QCOMPARE(inCloud, expected);
        QCOMPARE(run.repo().getById(ofB)->ownerUid(), std::optional<QString>("uid-of-b"));
        QCOMPARE(run.repo().getById(ofTwo)->ownerUid(), std::optional<QString>(QString()));
    }

    // A wipe of A's notes fails for B (the note file cannot be deleted): A's notes, their file and B's note
    // made meanwhile all stay; B is not asked again, at a later start either, and once the disk takes changes
    // only A's notes go.
    void notesMadeAfterAFailedWipeStayTheSignedInAccounts()
    {
        m_prefs->store->entries.insert(PrefKeys::lastSignedInUid, "uidA");
        ScriptedAccountChange question;
        int atRisk = 0; // A's notes are in A's cloud
        auto start = [&] {
            auto c = std::make_unique<ProviderContainer>();
            c->read(crossAccountWipeGuardProvider)
                .setQuestion({&question, [&atRisk](const QList<MeetingNote> &) { return atRisk; }, noneAtRisk});
            runTask(c->read(meetingNotesProvider).ready());
            return c;
        };
        const auto ids = [](ProviderContainer &c) {
            QStringList out;
            for (const MeetingNote &n : c.read(meetingNoteRepositoryProvider).listAll())
                out << *n.id();
            out.sort();
            return out;
        };
        auto c = start();
        QStringList ofA;
        for (const char *text : {"A one", "A two"})
            ofA << *runTask(c->read(meetingNotesProvider).createNote(MeetingNote({.transcript = text})))->id();
        ofA.sort();
        runTask(c->read(meetingNoteRepositoryProvider).pendingSave());

        WriteFaults::failEvery(WriteFaults::Step::Remove, EROFS);
        CrossAccountWipeGuard *guard = &c->read(crossAccountWipeGuardProvider);
        c->read(authStateProvider).setState(CloudUser{"uidB", {}, {}, {}});
        QVERIFY(!runTask(guard->readyFor("uidB")));
        QVERIFY(guard->wipeFailedFor("uidB"));
        QCOMPARE(ids(*c), ofA);
        const QString ofB = *runTask(c->read(meetingNotesProvider).createNote(MeetingNote({.transcript = "B"})))->id();
        runTask(c->read(meetingNoteRepositoryProvider).pendingSave());
        QCOMPARE(MeetingNoteRepository().listAll().size(), 3);

        // The disk takes no writes either now. Asked now, the answer would keep the notes and sign B out.
        WriteFaults::failEvery(WriteFaults::Step::Write, EROFS);
        question.erase = false;
        atRisk = 1;
        c.reset();
        c = start();
        guard = &c->read(crossAccountWipeGuardProvider);
        c->read(authStateProvider).setState(CloudUser{"uidB", {}, {}, {}});
        QVERIFY(!runTask(guard->readyFor("uidB")));
        QCOMPARE(ids(*c).size(), 3);

        WriteFaults::clear();
        QVERIFY(runTask(guard->readyFor("uidB")));
        QCOMPARE(ids(*c), QStringList{ofB});
        QCOMPARE(MeetingNoteRepository().listAll().size(), 1);
        QCOMPARE(question.asked, QList<int>{});
        QCOMPARE(storedUid(), std::optional<QString>("uidB"));
    }

    // A wipe decided at B's sign-in takes A's AI key with A's notes. Retried after it failed, it erases only
    // A's notes: the key B set meanwhile stays.
    void aRetriedWipeKeepsWhatTheSignedInAccountSet_data()
    {
        QTest::addColumn<bool>("failsFirst");
        QTest::addColumn<QString>("keyAfter"); // empty: none
        QTest::newRow("decided now") << false << QString();
        QTest::newRow("retried") << true << QStringLiteral("key of B");
    }
    void aRetriedWipeKeepsWhatTheSignedInAccountSet()
    {
        QFETCH(bool, failsFirst);
        QFETCH(QString, keyAfter);
        m_prefs->store->entries.insert(PrefKeys::lastSignedInUid, "uidA");
        m_prefs->store->entries.insert(PrefKeys::geminiApiKey, "key of A");
        ScriptedAccountChange question;
        ProviderContainer c;
        CrossAccountWipeGuard &guard = c.read(crossAccountWipeGuardProvider);
        guard.setQuestion({&question, noneAtRisk});
        runTask(c.read(meetingNotesProvider).ready());
        runTask(c.read(meetingNotesProvider).createNote(MeetingNote({.transcript = "A"})));
        runTask(c.read(meetingNoteRepositoryProvider).pendingSave());

        if (failsFirst)
            WriteFaults::failEvery(WriteFaults::Step::Remove, EROFS);
        c.read(authStateProvider).setState(CloudUser{"uidB", {}, {}, {}});
        if (failsFirst) {
            QVERIFY(!runTask(guard.readyFor("uidB")));
            runTask(c.read(geminiApiKeyProvider).setKey(QStringLiteral("key of B")));
            WriteFaults::clear();
        }
        QVERIFY(runTask(guard.readyFor("uidB")));
        QVERIFY(c.read(meetingNoteRepositoryProvider).listAll().isEmpty());
        QCOMPARE(m_prefs->store->entries.value(PrefKeys::geminiApiKey), keyAfter);
    }

    // The record of the last account cannot be trusted: gone while this program knew it, unreadable, or
    // left behind once the keychain took a newer account. B's note is neither erased nor adopted unasked;
    // a record the keychain agrees with is not questioned.
    void anUntrustedRecordAsksFirst_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: none
        QTest::addColumn<bool>("fileGone"); // removed from outside once this program had written it
        QTest::addColumn<QString>("keychain"); // empty: none
        QTest::addColumn<bool>("asked");
        QTest::newRow("stale beside a newer keychain") << QByteArray("uidA") << false << "uidC" << true;
        QTest::newRow("unreadable") << QByteArray("\x01\x02") << false << "uidA" << true;
        QTest::newRow("gone while the only record") << QByteArray("uidA") << true << "" << true;
        QTest::newRow("written over the keychain's value") << QByteArray("uidB\nover:uidA") << false << "uidA" << false;
        QTest::newRow("keychain agrees") << QByteArray("uidB") << false << "uidB" << false;
    }
    void anUntrustedRecordAsksFirst()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, fileGone);
        QFETCH(QString, keychain);
        QFETCH(bool, asked);
        if (!keychain.isEmpty())
            m_prefs->store->entries.insert(PrefKeys::lastSignedInUid, keychain);
        ProviderContainer c;
        ScriptedAccountChange question;
        question.erase = false;
        c.read(crossAccountWipeGuardProvider).setQuestion({&question, noneAtRisk, noneAtRisk});
        runTask(c.read(meetingNotesProvider).ready());
        runTask(c.read(meetingNotesProvider).createNote(MeetingNote({.transcript = "in the cloud"})));
        runTask(c.read(meetingNoteRepositoryProvider).pendingSave());
        if (!file.isEmpty()) {
            leaveFile(file);
            if (fileGone)
                QVERIFY(QFile::remove(LastAccountFile::path()));
        }
        CrossAccountWipeGuard &guard = c.read(crossAccountWipeGuardProvider);
        c.read(authStateProvider).setState(CloudUser{"uidB", {}, {}, {}});
        QTRY_VERIFY(guard.isSettled());
        QCOMPARE(question.asked, asked ? QList<int>{1} : QList<int>{});
        QCOMPARE(c.read(meetingNoteRepositoryProvider).listAll().size(), 1);
        QCOMPARE(guard.settledUid(), asked ? std::nullopt : std::optional<QString>("uidB"));
    }

    // A record that cannot be trusted names B, who signs in: B is asked once whether the notes are B's,
    // keeps them and stays signed in, or erases them; either way the records name B from then on and the
    // next start asks nothing.
    void anAccountARecordNamesIsAskedOnce_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("keychain");
        QTest::addColumn<bool>("keychainRefusesB");
        QTest::addColumn<bool>("erase");
        for (const bool erase : {false, true}) {
            const char *answer = erase ? ", erased" : ", kept";
            QTest::addRow("an earlier build's file names B, the keychain A%s", answer)
                << QByteArray("uidB") << "uidA" << true << erase;
            QTest::addRow("unreadable file, the keychain names B%s", answer)
                << QByteArray("\x01\x02") << "uidB" << false << erase;
            QTest::addRow("A's file left beside the keychain's B%s", answer)
                << QByteArray("uidA") << "uidB" << false << erase;
        }
    }
    void anAccountARecordNamesIsAskedOnce()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, keychain);
        QFETCH(bool, keychainRefusesB);
        QFETCH(bool, erase);
        FaultyKeychainGuard faulty;
        CrossAccountWipeGuard::retryDelaysMs = {20, 50};
        QVERIFY(runTask(secureStorage().tryWrite(PrefKeys::lastSignedInUid, keychain)));
        if (keychainRefusesB) {
            faulty.keychain->failChangeKeys = {PrefKeys::lastSignedInUid};
            faulty.keychain->failChanges = -1;
        }
        leaveFile(file);
        ScriptedAccountChange question;
        question.erase = erase;
        int signOuts = 0;
        for (int start = 0; start < 2; ++start) {
            ProviderContainer c;
            c.overrideWith(crossAccountWipeGuardProvider, [&signOuts](ProviderContainer &pc) {
                CrossAccountWipeGuard::Hooks hooks = CrossAccountWipeGuard::defaultHooks(pc);
                hooks.signOut = [&signOuts]() -> QCoro::Task<void> {
                    ++signOuts;
                    co_return;
                };
                return std::make_shared<CrossAccountWipeGuard>(pc.read(authStateProvider),
                                                               pc.read(telemetryServiceProvider),
                                                               CrossAccountWipeGuard::defaultWipe(pc), hooks);
            });
            c.read(crossAccountWipeGuardProvider).setQuestion({&question, noneAtRisk});
            runTask(c.read(meetingNotesProvider).ready());
            if (start == 0) {
                runTask(c.read(meetingNotesProvider).createNote(MeetingNote({.transcript = "whose?"})));
                runTask(c.read(meetingNoteRepositoryProvider).pendingSave());
            }
            CrossAccountWipeGuard &guard = c.read(crossAccountWipeGuardProvider);
            c.read(authStateProvider).setState(CloudUser{"uidB", {}, {}, {}});
            QTRY_VERIFY(guard.isSettled());
            QCOMPARE(signOuts, 0);
            QCOMPARE(c.read(meetingNoteRepositoryProvider).listAll().size(), erase ? 0 : 1);
            if (!keychainRefusesB)
                QVERIFY(runTask(guard.readyFor("uidB")));
        }
        QCOMPARE(question.askedWhetherOwn, QList<int>{1});
        QVERIFY(question.asked.isEmpty());
        if (keychainRefusesB) {
            QCOMPARE(fileAsAnEarlierBuildReadsIt(), QStringLiteral("uidB"));
        } else {
            QCOMPARE(storedUid(), std::optional<QString>("uidB"));
            QVERIFY(!QFile::exists(LastAccountFile::path()));
        }
    }

    // A's record beside the notes cannot be removed once the keychain took B: the next start still takes
    // B's notes for B's.
    void aRecordThatCannotBeRemovedKeepsNamingTheAccount()
    {
        LastAccountFile::write(QStringLiteral("uidA"), QString());
        ScriptedAccountChange question;
        question.erase = false;
        int wipes = 0;
        WriteFaults::failEvery(WriteFaults::Step::Remove, EROFS);
        for (int start = 0; start < 2; ++start) {
            ProviderContainer c;
            // The record is all that is left to remove: the notes of A are gone already.
            c.overrideWith(crossAccountWipeGuardProvider, [&wipes](ProviderContainer &pc) {
                return std::make_shared<CrossAccountWipeGuard>(
                    pc.read(authStateProvider), pc.read(telemetryServiceProvider),
                    [&wipes](CrossAccountWipeGuard::WipeOrder) -> QCoro::Task<bool> {
                        ++wipes;
                        co_return true;
                    },
                    CrossAccountWipeGuard::defaultHooks(pc));
            });
            c.read(crossAccountWipeGuardProvider).setQuestion({&question, noneAtRisk, noneAtRisk});
            runTask(c.read(meetingNotesProvider).ready());
            CrossAccountWipeGuard &guard = c.read(crossAccountWipeGuardProvider);
            c.read(authStateProvider).setState(CloudUser{"uidB", {}, {}, {}});
            QVERIFY(runTask(guard.readyFor("uidB")));
            if (start == 0)
                runTask(c.read(meetingNotesProvider).createNote(MeetingNote({.transcript = "of B"})));
            runTask(c.read(meetingNoteRepositoryProvider).pendingSave());
            QCOMPARE(c.read(meetingNoteRepositoryProvider).listAll().size(), 1);
        }
        QCOMPARE(wipes, 1);
        QVERIFY(question.asked.isEmpty());
        QCOMPARE(storedUid(), std::optional<QString>("uidB"));
    }

    // Runs are handled in event order; waiters learn when the account they wait for is gone.
    void runsAreSerialised()
    {
        int wipes = 0;
        ProviderContainer c;
        c.overrideWith(crossAccountWipeGuardProvider, [&wipes](ProviderContainer &pc) {
            return std::make_shared<CrossAccountWipeGuard>(
                pc.read(authStateProvider), pc.read(telemetryServiceProvider),
                [&wipes](CrossAccountWipeGuard::WipeOrder) -> QCoro::Task<bool> {
                    ++wipes;
                    co_return true;
                });
        });
        m_prefs->store->delayMs = 20;
        m_prefs->store->entries.insert(PrefKeys::lastSignedInUid, "u0");
        CrossAccountWipeGuard &guard = c.read(crossAccountWipeGuardProvider);
        AuthStateNotifier &auth = c.read(authStateProvider);
        std::optional<bool> waitedForU1;
        auto waiting = storeWhenDone(guard.waitSettledFor("u1"), &waitedForU1);
        auth.setState(CloudUser{"u1", {}, {}, {}});
        auth.setState(CloudUser{"u2", {}, {}, {}});
        QVERIFY(!guard.isSettled());
        QTRY_VERIFY(waitedForU1.has_value());
        QCOMPARE(*waitedForU1, false);
        QVERIFY(runTask(guard.readyFor("u2")));
        QCOMPARE(guard.settledUid(), std::optional<QString>("u2"));
        QCOMPARE(m_prefs->store->entries.value(PrefKeys::lastSignedInUid), QStringLiteral("u2"));
        QCOMPARE(wipes, 2); // u0 → u1, then u1 → u2
    }

    void accountProvidersFollowTheUser_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("display name") << "ann@example.test"
                                      << "Ann"
                                      << "Ann";
        QTest::newRow("empty display name stays empty") << "ann@example.test"
                                                        << ""
                                                        << "";
        QTest::newRow("e-mail before @") << "ann@example.test"
                                         << "<none>"
                                         << "ann";
        QTest::newRow("e-mail without @") << "ann"
                                          << "<none>"
                                          << "ann";
        QTest::newRow("neither") << "<none>"
                                 << "<none>"
                                 << "User";
    }
    void accountProvidersFollowTheUser()
    {
        QFETCH(QString, email);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        ProviderContainer c;
        AuthStateNotifier &auth = c.read(authStateProvider);
        auth.setState(std::nullopt);
        QCOMPARE(c.read(userDisplayNameProvider).state(), QString());
        CloudUser u{"u1", std::nullopt, std::nullopt, QString("https://photo.example/p.png")};
        if (email != "<none>")
            u.email = email;
        if (name != "<none>")
            u.displayName = name;
        auth.setState(u);
        QCOMPARE(c.read(userDisplayNameProvider).state(), shown);
        QCOMPARE(c.read(userEmailProvider).state(), u.email);
        QCOMPARE(c.read(userPhotoUrlProvider).state(), u.photoUrl);
        QCOMPARE(c.read(currentUserProvider).state(), std::optional<CloudUser>(u));
        auth.setState(std::nullopt);
        QCOMPARE(c.read(userEmailProvider).state(), std::nullopt);
        QCOMPARE(c.read(isSignedInProvider).state(), false);
    }

    void loadingUntilTheSessionIsRead()
    {
        ProviderContainer c;
        AuthStateNotifier &auth = c.read(authStateProvider);
        QVERIFY(auth.isLoading());
        QVERIFY(!auth.state());
        runTask(c.read(cloudAuthProvider).restoreSession());
        QVERIFY(!auth.isLoading());
    }

private:
    static int qrand()
    {
        static int n = 0;
        return ++n;
    }
};

QTEST_GUILESS_MAIN(CrossAccountWipeGuardTest)
#include "cross_account_wipe_guard_test.moc"
