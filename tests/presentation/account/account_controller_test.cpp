/*
 * Tests the account screen controller against a scripted fake UI, an in-memory cloud fixture with
 * one account (uidA) and a fresh provider container per test. It covers sign-in through the e-mail
 * dialog and its worded errors, and sign-out, which wipes local notes before the auth sign-out and
 * reports partial or failed wipes. The count of notes at risk is checked across syncs, edits, zone
 * changes, trash and oversized notes, and so are sync retries with their backoff and refused
 * automatic syncs. `init` builds all shared state, and a test must call `makeController` after its
 * own setup, because it installs the sleep recorder on the sync coordinator.
 */
#include "cloud_account_fixture.h"
#include "config/app_service_providers.h"
#include "config/auth_providers.h"
#include "config/gemini_api_key_notifier.h"
#include "config/sync_languages_notifier.h"
#include "config/sync_manager.h"
#include "config/sync_outcome_text.h"
#include "config/sync_providers.h"
#include "core/l10n/app_tr.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "presentation/account/account_controller.h"
#include "scoped_zone.h"
#include "services/app_version_service.h"
#include "services/sync_payload_estimator.h"
#include "tmpfs_mount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Answers the account screen's sheet and dialogs as scripted; records snacks in a shared event list.
struct FakeUi : AccountUi
{
    // When set, snacks are also appended here with a "snack:" prefix, so they can be ordered
    // against other events in one list.
    QStringList *events = nullptr;
    // Returned unchanged from `chooseSignInWay`, whatever offer was made.
    std::optional<SignInWay> way;
    std::optional<SignInOffer> offered;
    // Submitted in turn until one signs in; what the dialog was told after each.
    QList<EmailForm> forms;
    // One entry per submitted form: the error text shown to the dialog, or an empty string once
    // that form signed in.
    QStringList emailAnswers;
    // Runs after a failed try and before the next form, letting a test inspect state or clear a
    // cloud fault between tries.
    std::function<void()> betweenTries;
    // The answer given to the sign-out question. False lets a test ask the question repeatedly
    // without wiping anything.
    bool confirm = true;
    // Each sign-out question appends its arguments to these three lists, so the last entry is the
    // latest question.
    QList<int> atRiskAsked;
    QList<int> trashedAtRiskAsked;
    QList<bool> keptAsideAsked;
    QStringList snacks;

    QCoro::Task<std::optional<SignInWay>> chooseSignInWay(SignInOffer offer) override
    {
        offered = offer;
        co_return way;
    }
    // Submits the scripted forms in order and stops at the first empty answer. If every form
    // fails, the loop simply ends after the last one.
    QCoro::Task<void> runEmailSignIn(EmailSubmit submit) override
    {
        for (const EmailForm &form : forms) {
            const QString answer = co_await submit(form);
            emailAnswers << answer;
            if (answer.isEmpty())
                break;
            if (betweenTries)
                betweenTries();
        }
    }
    // Records what the question reported and returns the scripted answer.
    QCoro::Task<bool> confirmSignOut(int notesAtRisk, int trashedAtRisk, bool keptAsideCopies) override
    {
        atRiskAsked << notesAtRisk;
        trashedAtRiskAsked << trashedAtRisk;
        keptAsideAsked << keptAsideCopies;
        co_return confirm;
    }
    void showSnack(const QString &text) override
    {
        snacks << text;
        if (events)
            *events << QStringLiteral("snack:") + text;
    }
};

// Signs out with the auth service's error.
class FailingSignOut : public AuthService
{
public:
    using AuthService::AuthService;
    // The trailing co_return makes this a coroutine, so the error reaches whoever awaits the
    // returned task instead of being thrown at the call.
    QCoro::Task<void> signOut() override
    {
        throw std::runtime_error("[auth/network-request-failed] offline");
        co_return;
    }
};

// The request line of the notes list fetch for uidA. Cloud faults matched against it make that
// fetch fail.
const QString kNotes = QStringLiteral("GET /projects/norvelo-app/databases/(default)/documents/users/uidA/notes");

} // namespace

class AccountControllerTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    // Incremented in every init, so each test function gets its own home subdirectory under the
    // temporary directory.
    int m_run = 0;
    std::unique_ptr<MemorySecureStoreGuard> m_prefs;
    std::unique_ptr<CloudAccountFixture> m_account;
    std::unique_ptr<ProviderContainer> m_c;
    std::unique_ptr<FakeUi> m_ui;
    std::unique_ptr<AccountController> m_ctl;
    // Wait durations passed to the coordinator's sleep, in milliseconds, recorded instead of
    // slept.
    QList<int> m_sleeps;

    MeetingNotesNotifier &notes() { return m_c->read(meetingNotesProvider); }
    MeetingNoteRepository &repo() { return m_c->read(meetingNoteRepositoryProvider); }
    // Signs in as uidA, then requires the cross-account wipe guard to report ready for that uid
    // before the test goes on.
    void signIn()
    {
        runTask(m_c->read(cloudAuthProvider).signInWithEmail("a@example.test", "secret-A1"));
        QVERIFY(runTask(m_c->read(crossAccountWipeGuardProvider).readyFor("uidA")));
    }
    void makeController()
    {
        // The controller draws its collaborators from the container and answers through the fake
        // UI, so both must outlive it.
        m_ctl = std::make_unique<AccountController>(accountCollaborators(*m_c), *m_ui);
        // The waits between attempts are recorded, not slept.
        m_c->read(syncCoordinatorProvider).setSleep([this](int ms) -> QCoro::Task<void> {
            m_sleeps << ms;
            co_return;
        });
    }

private Q_SLOTS:
    void init()
    {
        // Set before the container is built, so every path the app resolves falls under this
        // test's own directory.
        qputenv("NORVEL_HOME_OVERRIDE", (m_home.path() + "/" + QString::number(++m_run)).toUtf8());
        m_prefs = std::make_unique<MemorySecureStoreGuard>();
        m_account = std::make_unique<CloudAccountFixture>();
        m_account->identity.addAccount("a@example.test", "secret-A1", "uidA");
        m_c = std::make_unique<ProviderContainer>();
        // Fixed package info, so the version service reads no real package data.
        m_c->read(appVersionServiceProvider).setPackageInfoReaderForTesting([] {
            return AppVersionService::PackageInfo{QStringLiteral("1.0.2"), QStringLiteral("5")};
        });
        m_c->read(crossAccountWipeGuardProvider);
        // The notes list must be loaded before tests create or count notes.
        runTask(notes().ready());
        m_ui = std::make_unique<FakeUi>();
        m_sleeps.clear();
    }
    void cleanup()
    {
        QTest::qWait(300); // the version stamp runs on unawaited
        // The controller goes first because it uses the container and the UI. Then the container,
        // then the fixtures it was built over.
        m_ctl.reset();
        m_c.reset();
        m_ui.reset();
        m_account.reset();
        m_prefs.reset();
    }

    // Sign-in from the More tab: the snack, then (once the guard has settled) the key source, sync on and
    // one manual sync, in that order.
    void signInFromTheMoreTab()
    {
        QStringList events;
        m_ui->events = &events;
        m_ui->forms = {AccountUi::EmailForm{"a@example.test", "secret-A1", false}};
        makeController();
        CrossAccountWipeGuard &guard = m_c->read(crossAccountWipeGuardProvider);
        // The guard may also settle with no uid. Only a settle for a signed-in uid is recorded as
        // an event.
        connect(&guard, &CrossAccountWipeGuard::settled, this, [&] {
            if (guard.settledUid())
                events << QStringLiteral("settled");
        });
        GeminiApiKeyNotifier &key = m_c->read(geminiApiKeyProvider);
        // Waits until the key source has resolved once. Only then does clearing it make the next
        // resolve visible as a change.
        QTRY_VERIFY(key.isResolved());
        key.setState(std::nullopt); // so resolving again shows as a change
        connect(&key, &NotifierBase::changed, this, [&] { events << QStringLiteral("key"); });
        connect(&m_c->read(cloudSyncEnabledProvider), &NotifierBase::changed, this,
                [&] { events << QStringLiteral("syncOn"); });
        connect(&m_c->read(syncStateProvider), &NotifierBase::changed, this,
                [&] { events << QStringLiteral("state:%1").arg(int(m_c->read(syncStateProvider).state())); });
        // One local note exists before sign-in, so the following sync has one note to upload.
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("hello")})));

        runTask(m_ctl->signIn(AccountUi::SignInWay::email));
        QTRY_VERIFY(m_c->read(syncStateProvider).state() == SyncState::success);
        QTRY_VERIFY(events.last().startsWith(QStringLiteral("snack:Sync complete")));
        const QStringList expected{QStringLiteral("snack:Signed in successfully"),
                                   QStringLiteral("settled"),
                                   QStringLiteral("key"),
                                   QStringLiteral("syncOn"),
                                   QStringLiteral("state:%1").arg(int(SyncState::syncing)),
                                   QStringLiteral("state:%1").arg(int(SyncState::success)),
                                   QStringLiteral("snack:Sync complete (1 \u2191 1 \u2193)")};
        QStringList seen = events;
        seen.removeAll(QStringLiteral("settled")); // a sign-in settles once; place it by index
        // The guard settles exactly once and before the key resolves. Its exact position among the
        // other events is not checked.
        QCOMPARE(events.count(QStringLiteral("settled")), 1);
        QVERIFY(events.indexOf(QStringLiteral("settled")) < events.indexOf(QStringLiteral("key")));
        QStringList want = expected;
        want.removeAll(QStringLiteral("settled"));
        QCOMPARE(seen, want);
        QVERIFY(m_c->read(cloudSyncEnabledProvider).state());
        // The one local note was written to the cloud once.
        QCOMPARE(noteWrites(m_account->cloud), 1);
    }

    // A failed try is told to the dialog in words, with no snack; the next try in the same dialog signs in.
    void emailSignInFailureIsWorded_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("answer");
        QTest::newRow("wrong password") << "a@example.test"
                                        << "Hunter2-guess" << false << false
                                        << "The e-mail address or password is incorrect.";
        QTest::newRow("no such account") << "b@example.test"
                                         << "secret-B1" << false << false
                                         << "No account uses this e-mail address. Choose Sign up to create one.";
        QTest::newRow("address taken") << "a@example.test"
                                       << "secret-A2" << true << false
                                       << "An account with this e-mail address already exists. Sign in instead.";
        QTest::newRow("short password") << "c@example.test"
                                        << "abc" << true << false << "The password must be at least 6 characters long.";
        QTest::newRow("offline") << "a@example.test"
                                 << "secret-A1" << false << true
                                 << "Couldn't reach the sign-in service. Check your internet connection and try again.";
    }
    void emailSignInFailureIsWorded()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, signUp);
        QFETCH(bool, offline);
        QFETCH(QString, answer);
        m_ui->forms = {AccountUi::EmailForm{email, password, signUp},
                       AccountUi::EmailForm{"a@example.test", "secret-A1", false}};
        // The offline row makes the cloud refuse requests during the first try only.
        m_account->cloud.setRefusing(offline);
        bool signedInAfterFailure = true;
        // Records whether the failed try left the user signed out, then lets the cloud answer
        // again so the second form can succeed.
        m_ui->betweenTries = [&] {
            signedInAfterFailure = m_c->read(isSignedInProvider).state();
            m_account->cloud.setRefusing(false);
        };
        makeController();
        LogCapture log;
        runTask(m_ctl->signIn(AccountUi::SignInWay::email));
        // The first try gets the worded error and the second an empty answer, meaning it signed
        // in.
        QCOMPARE(m_ui->emailAnswers, (QStringList{answer, QString()}));
        QVERIFY(!signedInAfterFailure);
        QVERIFY(m_c->read(isSignedInProvider).state());
        QCOMPARE(m_ui->snacks.first(), QStringLiteral("Signed in successfully"));
        // The password entered in the failed form must not reach the log.
        QVERIFY(!log.contains(password));
    }

    // Wipe first, then the auth sign-out, then "Signed out". The question says that a copy of a damaged
    // note file is kept aside, and the wipe erases it.
    void signOutWipesThenSignsOut()
    {
        signIn();
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("mine")})));
        // An empty file next to the notes file stands for a damaged copy kept aside. The question
        // must mention it and the wipe must erase it.
        const QString copy = AppPaths::appSupportDir() + QStringLiteral("/norvel_data/norvel_notes.json.bad-3");
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        makeController();
        QList<int> notesWhenSignedOut;
        // Captures the stored note count at the moment auth reports signed out. 0 there proves the
        // wipe ran before the sign-out.
        connect(&m_c->read(authStateProvider), &NotifierBase::changed, this, [&] {
            if (!m_c->read(authStateProvider).state())
                notesWhenSignedOut << repo().listAll().size();
        });
        runTask(m_ctl->confirmSignOut());
        // The single note was never synced, so the question reports one note at risk.
        QCOMPARE(m_ui->atRiskAsked, QList<int>{1});
        QCOMPARE(m_ui->keptAsideAsked, QList<bool>{true});
        QCOMPARE(notesWhenSignedOut, QList<int>{0});
        QCOMPARE(m_ui->snacks, QStringList{"Signed out"});
        QVERIFY(!m_c->read(isSignedInProvider).state());
        QVERIFY(!QFile::exists(copy));
    }

    // A recording of the account cannot be deleted (its disk turned read-only): the sign-out goes on and
    // says which file stayed.
    void signOutSaysWhatStayed()
    {
        TmpfsMount disk(256);
        NORVEL_REQUIRE_TMPFS(disk);
        const QString documents = AppPaths::documentsDir();
        // The documents directory is replaced with a link to the mounted disk, so making that disk
        // read-only blocks deleting the recording.
        QVERIFY(QDir(documents).removeRecursively());
        QVERIFY(QFile::link(disk.path(), documents));
        signIn();
        const QString audio = AppPaths::documentsDir() + QStringLiteral("/recording_31.wav");
        QFile f(audio);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("audio");
        f.close();
        runTask(notes().createNote(MeetingNote({.transcript = "mine", .localAudioPath = audio})));
        // Waits for the notes file to be written, so the wipe has a saved file to remove.
        runTask(repo().pendingSave());
        makeController();
        // The disk is read-only only during the sign-out, so later checks and cleanup can write
        // again.
        QVERIFY(disk.setReadOnly(true));
        runTask(m_ctl->signOut());
        QVERIFY(disk.setReadOnly(false));
        QVERIFY(!m_c->read(isSignedInProvider).state());
        QVERIFY(repo().listAll().isEmpty());
        // The notes are gone but the recording stayed, and the snack names its path.
        QVERIFY(QFile::exists(audio));
        QCOMPARE(m_ui->snacks,
                 QStringList{QStringLiteral("Signed out, but 1 file(s) could not be erased and are "
                                            "still on this device: ")
                             + audio});
    }

    void signOutFailureKeepsTheWipe()
    {
        signIn();
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("mine")})));
        // Auth is replaced with a service whose sign-out throws, layered over the same cloud auth,
        // so everything before the auth call still runs.
        m_c->overrideWith(authServiceProvider, [](ProviderContainer &c) {
            return std::make_shared<FailingSignOut>(c.read(cloudAuthProvider));
        });
        makeController();
        LogCapture log;
        runTask(m_ctl->signOut());
        QCOMPARE(m_ui->snacks, QStringList{"Sign out failed: [auth/network-request-failed] offline"});
        QVERIFY(log.contains(QStringLiteral("[Account] Sign-out error: [auth/network-request-failed] offline")));
        // The wipe ran before the auth call failed and is not undone: no notes remain, yet the
        // user is still signed in.
        QCOMPARE(repo().listAll().size(), 0);
        QVERIFY(m_c->read(isSignedInProvider).state());
        // The signing-out flag is cleared after the failure.
        QVERIFY(!m_ctl->signingOut());
    }

    // The note file cannot be deleted: the sign-out says so and stops, with the notes, their file and their
    // recordings as they were; the next save writes them all, not an emptied list.
    void signOutWhoseWipeFailsKeepsEverything()
    {
        signIn();
        const QString audio = AppPaths::documentsDir() + QStringLiteral("/recording_21.wav");
        QFile f(audio);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("audio");
        f.close();
        const QString kept
            = *runTask(notes().createNote(MeetingNote({.transcript = "mine", .localAudioPath = audio})))->id();
        runTask(repo().pendingSave());
        makeController();
        // Every file removal fails with a read-only error, so the wipe cannot delete the notes
        // file.
        WriteFaults::failEvery(WriteFaults::Step::Remove, EROFS);
        runTask(m_ctl->signOut());
        WriteFaults::clear();
        QCOMPARE(m_ui->snacks,
                 QStringList{QStringLiteral("Sign out failed: The notes on this device could not be "
                                            "erased. Nothing was removed and you are still signed in.")});
        QVERIFY(m_c->read(isSignedInProvider).state());
        QVERIFY(!m_ctl->signingOut());
        QVERIFY(QFile::exists(audio));
        QCOMPARE(repo().listAll().size(), 1);
        // The remembered last signed-in uid also survives the failed wipe.
        QCOMPARE(runTask(secureStorage().read(PrefKeys::lastSignedInUid)), std::optional<QString>("uidA"));

        const QString later = *runTask(notes().createNote(MeetingNote({.transcript = "later"})))->id();
        runTask(repo().pendingSave());
        // A fresh repository reads what is on disk: both notes, newest first, so the in-memory
        // list was never emptied before the later save.
        const QStringList onDisk = [] {
            QStringList ids;
            for (const MeetingNote &n : MeetingNoteRepository().listAll())
                ids << *n.id();
            return ids;
        }();
        QCOMPARE(onDisk, (QStringList{later, kept}));
    }

    // A sync running at sign-out must not write the account's notes back after the wipe.
    void signOutDuringASyncLeavesNothingBehind()
    {
        signIn();
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("mine")})));
        // A cloud note the running sync would otherwise pull down into the local list.
        m_account->cloud.putPlain("users/uidA/notes/cloud1", {{"transcript", "from the cloud"}});
        // Commits are delayed 400 ms, which keeps the sync running while the sign-out starts.
        m_account->cloud.addFault({.match = QStringLiteral("commit"), .delayMs = 400});
        makeController();
        SyncCoordinator &coordinator = m_c->read(syncCoordinatorProvider);
        std::optional<bool> synced;
        // The coroutine starts as soon as it is created, and the test waits below until the
        // coordinator reports it running.
        auto running = [](AccountController *ctl, std::optional<bool> *done) -> QCoro::Task<void> {
            co_await ctl->performSync();
            *done = true;
        }(m_ctl.get(), &synced);
        QTRY_VERIFY(coordinator.isRunning());
        runTask(m_ctl->signOut());
        QTRY_VERIFY(synced.has_value());
        // A short extra wait gives any late write from the sync time to appear before the checks.
        QTest::qWait(100);
        QCOMPARE(repo().listAll().size(), 0);
        QVERIFY(!repo().getById(QStringLiteral("cloud1")));
        QVERIFY(!m_c->read(isSignedInProvider).state());
        // Nothing starts while signed out either.
        const auto after = runTask(coordinator.sync());
        QVERIFY(!after.ok);
        QCOMPARE(repo().listAll().size(), 0);
    }

    // The More tab may close while the sign-out waits for a sync: the wipe and the sign-out still finish.
    void signOutOutlivesTheController()
    {
        signIn();
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("mine")})));
        m_account->cloud.addFault({.match = QStringLiteral("commit"), .delayMs = 400});
        makeController();
        SyncCoordinator &coordinator = m_c->read(syncCoordinatorProvider);
        std::optional<bool> synced;
        auto running = [](SyncCoordinator *c, std::optional<bool> *done) -> QCoro::Task<void> {
            co_await c->sync();
            *done = true;
        }(&coordinator, &synced);
        QTRY_VERIFY(coordinator.isRunning());
        // The sign-out is started without awaiting, then the controller is destroyed at once. The
        // wipe and sign-out must still finish on their own.
        unawaited(m_ctl->signOut());
        m_ctl.reset();
        QTRY_VERIFY(synced.has_value());
        QTRY_VERIFY(!m_c->read(isSignedInProvider).state());
        QCOMPARE(repo().listAll().size(), 0);
        // No snack is shown, since the controller that would show it is gone.
        QVERIFY(m_ui->snacks.isEmpty());
    }

    void notesAtRiskCountsOnlyUnsynced()
    {
        signIn();
        makeController();
        const MeetingNote a = *runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("a")})));
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("b")})));
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("device"), .localOnly = true})));
        // All three notes count before any sync, the device-only one included.
        QCOMPARE(m_ctl->notesAtRisk(), 3); // never synced

        // The last sync is set 1 ms ahead of now, so both synced notes count as unchanged since
        // then. Only the device-only note stays at risk.
        runTask(m_c->read(lastSyncProvider).update(DateTime::nowUtc().addUs(1000)));
        QCOMPARE(m_ctl->notesAtRisk(), 1); // only the device-only note

        // Waits past that 1 ms, so the star's change time falls after the last sync.
        QTest::qWait(5);
        runTask(notes().toggleStar(*a.id())); // changed after the last sync
        QCOMPARE(m_ctl->notesAtRisk(), 2);
        // Moving the note to the trash takes it out of this count.
        runTask(notes().deleteNote(*a.id(), false));
        QCOMPARE(m_ctl->notesAtRisk(), 1);
    }

    // The count compares instants: after a flight east, a note changed after the last sync still counts
    // and one changed before it still does not.
    void notesAtRiskAfterAZoneChange()
    {
        ScopedZone zone("America/New_York");
        signIn();
        makeController();
        qint64 now = Clock::nowUs();
        // A fixed clock advanced by hand: the first note, then one minute (60,000,000 µs) later
        // the sync time, then another minute later the second note.
        Clock::setOverride([&] { return now; });
        const auto realClock = qScopeGuard([] { Clock::reset(); });
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("before")})));
        now += 60'000'000;
        runTask(m_c->read(lastSyncProvider).update(DateTime::nowUtc()));
        now += 60'000'000;
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("after")})));
        QCOMPARE(m_ctl->notesAtRisk(), 1);
        // Changing the zone must not move either note across the sync time, so the count stays 1.
        zone.set("Asia/Tokyo");
        QCOMPARE(m_ctl->notesAtRisk(), 1);
    }

    // A note edited while a sync runs, after the sync read the notes, is not in the cloud: it counts.
    void anEditDuringTheSyncCountsAtRisk()
    {
        signIn();
        makeController();
        const MeetingNote a = *runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("a")})));
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("b")})));
        // Every cloud call is delayed 300 ms, leaving time to edit while the sync runs.
        m_account->cloud.delayMs = 300;
        std::optional<bool> synced;
        auto running = [](AccountController *ctl, std::optional<bool> *done) -> QCoro::Task<void> {
            co_await ctl->performSync();
            *done = true;
        }(m_ctl.get(), &synced);
        // A "list" call means the sync has fetched. The edit after the 5 ms wait is later than
        // anything that sync read.
        QTRY_VERIFY(m_account->cloud.kinds().contains(QStringLiteral("list")));
        QTest::qWait(5);
        runTask(notes().toggleStar(*a.id()));
        QTRY_VERIFY_WITH_TIMEOUT(synced.has_value(), 10000);
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::success);
        // The sync succeeded, but the edited note changed after it read the notes, so it still
        // counts.
        QCOMPARE(m_ctl->notesAtRisk(), 1);
    }

    // Restoring a note from the trash leaves its dates alone, but the cloud may not hold it. The sign-out
    // question counts it until a sync uploads it, and counts it among the trash while it is there.
    void aRestoredNoteCountsUntilUploaded_data()
    {
        QTest::addColumn<bool>("syncedFirst");
        QTest::addColumn<bool>("fromCloud");
        QTest::addColumn<int>("atRisk");
        QTest::newRow("synced, deleted from the cloud too") << true << true << 1;
        // The at-risk expectation applies while trashed (trash count) and after the restore (note
        // count).
        QTest::newRow("trashed before its first sync, then a sync") << false << false << 1;
        QTest::newRow("synced, trashed here only: the cloud holds it") << true << false << 0;
    }
    void aRestoredNoteCountsUntilUploaded()
    {
        QFETCH(bool, syncedFirst);
        QFETCH(bool, fromCloud);
        QFETCH(int, atRisk);
        signIn();
        makeController();
        // The sign-out is declined, so the question can be asked twice without wiping anything.
        m_ui->confirm = false;
        const QString id = *runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("keep")})))->id();
        if (syncedFirst)
            runTask(m_ctl->performSync());
        runTask(notes().deleteNote(id, fromCloud));
        if (!syncedFirst)
            runTask(m_ctl->performSync());
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::success);
        runTask(m_ctl->confirmSignOut());
        // While the note is in the trash it is never in the note count, only in the trash count.
        QCOMPARE(m_ui->atRiskAsked.last(), 0);
        QCOMPARE(m_ui->trashedAtRiskAsked.last(), atRisk);

        const std::optional<DateTime> updated = repo().getById(id)->updatedDate();
        runTask(notes().restoreNote(id));
        // Restoring leaves the update date unchanged, so the at-risk count cannot rely on it.
        QCOMPARE(repo().getById(id)->updatedDate(), updated);
        runTask(m_ctl->confirmSignOut());
        // After the restore the note moves from the trash count to the note count, with the same
        // value per row.
        QCOMPARE(m_ui->atRiskAsked.last(), atRisk);
        QCOMPARE(m_ui->trashedAtRiskAsked.last(), 0);

        runTask(m_ctl->performSync());
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::success);
        QCOMPARE(m_ctl->notesAtRisk(), 0);
        // The next sync uploads the restored note, so it no longer counts.
        QVERIFY(m_account->cloud.idsIn(QStringLiteral("users/uidA/notes")).contains(id));
    }

    // The cloud copy is deleted while a sync runs that has already fetched it: once restored, the note
    // still counts.
    void aCloudCopyDeletedDuringTheSyncStaysCounted()
    {
        signIn();
        makeController();
        const QString id = *runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("keep")})))->id();
        runTask(m_ctl->performSync());
        m_account->cloud.delayMs = 300;
        std::optional<bool> synced;
        auto running = [](AccountController *ctl, std::optional<bool> *done) -> QCoro::Task<void> {
            co_await ctl->performSync();
            *done = true;
        }(m_ctl.get(), &synced);
        // The second "list" call shows the second sync has fetched the cloud copy, before the
        // deletion below.
        QTRY_VERIFY(m_account->cloud.kinds().count(QStringLiteral("list")) == 2);
        runTask(notes().deleteNote(id, true));
        QTRY_VERIFY_WITH_TIMEOUT(synced.has_value(), 10000);
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::success);
        runTask(notes().restoreNote(id));
        QCOMPARE(m_ctl->notesAtRisk(), 1);
    }

    // A note larger than one cloud document: the sync stores its time and uploads the others, names the
    // note, and the note counts as at risk until it fits and has been uploaded.
    void aNoteTooLargeForTheCloud()
    {
        signIn();
        makeController();
        // The transcript is sized to exceed one cloud document. The title is what the sync message
        // must name.
        const MeetingNote big = *runTask(notes().createNote(MeetingNote(
            {.transcript = QString(1153434, QLatin1Char('w')), .title = QStringLiteral("Quarterly offsite")})));
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("small")})));
        runTask(m_ctl->performSync());
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::success);
        QVERIFY(m_c->read(lastSyncProvider).state());
        // The counts come first, then a newline, then the note that could not be uploaded.
        QVERIFY2(m_ui->snacks.last().startsWith(QStringLiteral("Sync complete (1 \u2191 1 \u2193)\n")),
                 qPrintable(m_ui->snacks.last()));
        QVERIFY(m_ui->snacks.last().contains(QStringLiteral("Quarterly offsite")));
        // Only the small note reached the cloud.
        QCOMPARE(m_account->cloud.idsIn(QStringLiteral("users/uidA/notes")).size(), 1);
        QCOMPARE(m_ctl->notesAtRisk(), 1);
        // Also after a restart, when the list is read back from the preferences.
        NotesNotUploadedNotifier reloaded;
        QTRY_VERIFY(reloaded.isLoaded());
        QCOMPARE(reloaded.state(), QStringList{*big.id()});

        // Shrinking the note lets the next sync upload it, and the message loses its extra line.
        runTask(notes().updateNote(*big.id(), {.transcript = QStringLiteral("cut down")}));
        runTask(m_ctl->performSync());
        QCOMPARE(m_ui->snacks.last(), QStringLiteral("Sync complete (1 \u2191 2 \u2193)"));
        QCOMPARE(m_ctl->notesAtRisk(), 0);
    }

    // An automatic sync whose upload is refused ends as Sync Now ends for the same refusal: the same state,
    // and the sync card says what Sync Now's snack says. The last-sync time stays, so it comes due again.
    void aRefusedAutomaticSyncSaysWhatSyncNowSays_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("why");
        QTest::newRow("over the cap") << "cap" << AppTr::t("syncNothingUploadedOverCap");
        QTest::newRow("no Original in the sync languages") << "source" << AppTr::t("syncNothingUploadedNoSource");
        QTest::newRow("a write refused") << "write"
                                         << AppTr::t(QStringLiteral("syncUploadsFailed"),
                                                     {{QStringLiteral("count"), QStringLiteral("1")}});
    }
    void aRefusedAutomaticSyncSaysWhatSyncNowSays()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, why);
        signIn();
        runTask(m_c->read(cloudSyncEnabledProvider).set());
        // The last sync is set 30 hours back (30 × 3600 × 1,000,000 µs), which the loop below
        // shows is due.
        const DateTime before = DateTime::nowUtc().addUs(-30LL * 3600 * 1000000);
        runTask(m_c->read(lastSyncProvider).update(before));
        // Only the cap row uses a transcript of exactly the hard cap size, in bytes of 'a'.
        const QString transcript = refusal == QLatin1String("cap")
            ? QString(SyncPayloadEstimator::syncPayloadHardCapBytes, QLatin1Char('a'))
            : QStringLiteral("hello");
        const MeetingNote n = *runTask(notes().createNote(MeetingNote({.transcript = transcript})));
        SyncCoordinator::Request refused; // what the Notes tab asks with the languages of the setting
        if (refusal == QLatin1String("source")) {
            refused.allowedLangs = {QStringLiteral("fr")};
            runTask(m_c->read(syncLanguagesProvider).set(refused.allowedLangs));
        }
        // The write row makes the cloud refuse this one note's document.
        if (refusal == QLatin1String("write"))
            m_account->cloud.failWrites.insert("users/uidA/notes/" + *n.id(), "INVALID_ARGUMENT");
        makeController();

        // Two automatic starts: each fetches once, ends in error, keeps the old last-sync time and
        // shows the same card message, so the sync stays due.
        for (int start = 0; start < 2; ++start) {
            const int fetches = int(m_account->cloud.kinds().count(QStringLiteral("list")));
            runTask(SyncManager::syncIfNeeded(*m_c));
            QCOMPARE(m_account->cloud.kinds().count(QStringLiteral("list")), fetches + 1); // due at each start
            QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::error);
            QCOMPARE(m_c->read(lastSyncProvider).state(), std::optional<DateTime>(before));
            QCOMPARE(m_ctl->syncMessage(), std::optional<QString>(AppTr::t("syncFailed") + ": " + why));
        }

        QString snack;
        if (refusal == QLatin1String("source")) {
            // For the source refusal, the request carrying the setting's languages goes straight
            // to the coordinator, and its outcome is worded as the snack.
            snack = SyncOutcomeText::snack(runTask(m_c->read(syncCoordinatorProvider).sync(refused)));
        } else {
            runTask(m_ctl->performSync());
            snack = m_ui->snacks.last();
        }
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::error);
        QCOMPARE(m_c->read(lastSyncProvider).state(), std::optional<DateTime>(before));
        QCOMPARE(m_ctl->syncMessage(), std::optional<QString>(snack));
        // Whatever the refusal, the note never reached the cloud.
        QVERIFY(!m_account->cloud.has("users/uidA/notes/" + *n.id()));
    }

    // The fetch fails three times: waits of 1, 2 and 4 s, then success; the upload carries the notes'
    // own fields only.
    void manualSyncRetries()
    {
        signIn();
        const MeetingNote n({.transcript = QStringLiteral("hello"),
                             .variantsByLang = OrderedMap<NoteVariant>{
                                 {QStringLiteral("fr"), NoteVariant{.transcript = QStringLiteral("bonjour")}}}});
        const MeetingNote stored = *runTask(notes().createNote(n));
        runTask(m_c->read(syncLanguagesProvider).set({QStringLiteral("__source__"), QStringLiteral("fr")}));
        // The notes fetch fails three times with 503 before succeeding.
        m_account->cloud.addFault({.match = kNotes, .times = 3, .status = 503});
        makeController();
        LogCapture log;
        runTask(m_ctl->performSync());
        // The waits double from one second: 1000, 2000, then 4000 ms.
        QCOMPARE(m_sleeps, (QList<int>{1000, 2000, 4000}));
        for (const auto &[attempt, secs] : QList<QPair<int, int>>{{1, 1}, {2, 2}, {3, 4}})
            QVERIFY2(log.contains(QStringLiteral("[Sync] Attempt %1 failed, retrying in %2s: ").arg(attempt).arg(secs)),
                     qPrintable(log.lines().join('\n')));
        QVERIFY(log.contains(QStringLiteral("[Sync] Local notes to sync: 1 (attempt 4)")));
        QCOMPARE(m_ui->snacks.last(), QStringLiteral("Sync complete (1 \u2191 1 \u2193)"));
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::success);
        const QVariantMap doc = m_account->cloud.plain("users/uidA/notes/" + *stored.id());
        // The French variant stays local. The uploaded document carries no variants.
        QVERIFY(doc.value("variants_by_lang").toMap().isEmpty());
    }

    void fourFailuresEndInError()
    {
        signIn();
        runTask(notes().createNote(MeetingNote({.transcript = QStringLiteral("hello")})));
        const DateTime before = DateTime::nowUtc().addUs(-3600LL * 1000000);
        runTask(m_c->read(lastSyncProvider).update(before));
        // Four failures exceed the retries: three waits, then a final error.
        m_account->cloud.addFault({.match = kNotes, .times = 4, .status = 503});
        makeController();
        runTask(m_ctl->performSync());
        QCOMPARE(m_sleeps.size(), 3);
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::error);
        QVERIFY(m_ui->snacks.last().startsWith(QStringLiteral("Sync failed: ")));
        // The failed sync leaves the earlier last-sync time in place.
        QCOMPARE(m_c->read(lastSyncProvider).state(), std::optional<DateTime>(before));
    }

    // A retry starts only while the same user is still signed in.
    void retryStopsAfterASignOut()
    {
        signIn();
        m_account->cloud.addFault({.match = kNotes, .times = -1, .status = 503});
        makeController();
        CloudAuth *auth = &m_c->read(cloudAuthProvider);
        // Installed after makeController so it replaces the recorder. The first wait signs the
        // user out, so no retry may follow.
        m_c->read(syncCoordinatorProvider).setSleep([auth](int) -> QCoro::Task<void> {
            auth->signOut();
            co_return;
        });
        runTask(m_ctl->performSync());
        int fetches = 0;
        // A failed fetch may be recorded as a fault rather than a list call, so both kinds count
        // toward the single fetch.
        for (const auto &call : m_account->cloud.calls)
            fetches += call.kind == QStringLiteral("list") || call.kind == QStringLiteral("fault") ? 1 : 0;
        QVERIFY2(fetches == 1, qPrintable(m_account->cloud.kinds().join(',')));
        QCOMPARE(m_c->read(syncStateProvider).state(), SyncState::error);
    }

    void toggleCloudSync()
    {
        signIn();
        makeController();
        // The setting must have loaded before it is toggled, or the first toggle would start from
        // an unknown state.
        QTRY_VERIFY(m_c->read(cloudSyncEnabledProvider).isLoaded());
        runTask(m_ctl->toggleCloudSync());
        QCOMPARE(m_ui->snacks.first(), QStringLiteral("Cloud sync enabled"));
        // Enabling cloud sync also starts a sync, which must end in success.
        QTRY_COMPARE(m_c->read(syncStateProvider).state(), SyncState::success);
        m_ui->snacks.clear();
        runTask(m_ctl->toggleCloudSync());
        // A second toggle turns it off, with only the disabled message shown.
        QCOMPARE(m_ui->snacks, QStringList{"Cloud sync disabled"});
    }
};

QTEST_MAIN(AccountControllerTest)
#include "account_controller_test.moc"
