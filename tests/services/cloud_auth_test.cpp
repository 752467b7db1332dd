/*
 * Tests the cloud auth service's sign-up, sign-in, token refresh and stored session. Most tests
 * run against a fake identity service and fake cloud where faults are injected, and some run
 * against the real identity and document store emulators. Each test reaches the services through
 * the ProviderContainer held in g_run. restart() replaces that container and reads the stored
 * session back, and the tests use this as a new run of the program. init() clears any stored
 * session before each test, and cleanup() destroys the container before the fixture. Failures are
 * checked by their AuthException code, and request targets and captured log lines are checked for
 * leaked secrets.
 */
#include "cloud_account_fixture.h"
#include "cloud_emulators.h"
#include "config/cloud_providers.h"
#include "core/utils/secure_storage.h"
#include "coro_test.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "services/cloud_auth.h"
#include "services/document_store.h"

#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
// Awaits the task and returns the code of the AuthException it fails with, through failureCode.
QString authErrorCode(QCoro::Task<void> task)
{
    return failureCode<AuthException>(std::move(task));
}

// The clients of one run of the program; restart() starts another.
std::unique_ptr<ProviderContainer> g_run;

CloudAuth &auth()
{
    // Reads from whichever container g_run holds at the moment of the call, so after restart() it
    // reaches the new run's service; g_run must be set first.
    return g_run->read(cloudAuthProvider);
}

DocumentStore &store()
{
    // Resolved the same way as auth(), from the current g_run.
    return g_run->read(documentStoreProvider);
}

// What a restart does to the auth service: memory forgotten, the stored session read back.
void restart()
{
    // Assigning a new container destroys the previous one together with every service it held, so
    // nothing from the old run stays in memory.
    g_run = std::make_unique<ProviderContainer>();
    // The restore is awaited, so a test can check currentUser() right after restart() returns.
    runTask(auth().restoreSession());
}
} // namespace

// Sign-in against the real identity emulator, and against the fake where faults are injected, with the
// session in the real keychain (the test environment's Secret Service).
class CloudAuthTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CloudAccountFixture> m_account;
    // Both pointers point into m_account and are valid only until cleanup() resets it.
    FakeCloud *m_cloud = nullptr;
    FakeIdentity *m_identity = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // A fresh service name for each run keeps this run's keychain entries apart from those of
        // any other run.
        qputenv("NORVEL_KEYCHAIN_SERVICE",
                ("norvel-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces)).toUtf8());
        // This known key value lets serviceErrorsReachTheCaller check that the key never appears
        // in a request target.
        qputenv("NORVEL_FIREBASE_API_KEY", "test-api-key");
    }

    void init()
    {
        // The fixture is built anew for each test, so fake accounts, faults and request counts
        // start empty.
        m_account = std::make_unique<CloudAccountFixture>(false); // the session in the real keychain
        m_cloud = &m_account->cloud;
        m_identity = &m_account->identity;
        m_identity->addAccount("a@example.test", "secret-A1", "uidA");
        // A throwaway container signs out and waits for the keychain write, so no session left by
        // an earlier test survives.
        g_run = std::make_unique<ProviderContainer>();
        auth().signOut();
        runTask(auth().sessionStored());
        // The test then gets a second fresh container whose services never saw that sign-out.
        g_run = std::make_unique<ProviderContainer>();
    }

    // The order matters: the services are destroyed first, then the session backend override is
    // cleared, and only then does the fixture they talked to go.
    void cleanup()
    {
        g_run.reset();
        CloudAuth::setSessionBackendForTesting(nullptr);
        m_account.reset();
    }

    void signUpAndSignInSurviveARestart()
    {
        // Created before sign-up, so the spy counts only the change that sign-up makes.
        QSignalSpy changes(&auth(), &CloudAuth::authStateChanged);
        const UserCredential created = runTask(auth().signUpWithEmail("new@example.test", "secret-N1"));
        // The fake hands new accounts uids with this prefix, so this shows the account was created
        // and not matched to uidA.
        QVERIFY(created.user.uid.startsWith("uid-new-"));
        QCOMPARE(created.user.email, std::optional<QString>("new@example.test"));
        // Exactly one state change per sign-up.
        QCOMPARE(changes.size(), 1);
        auth().signOut();

        const UserCredential signedIn = runTask(auth().signInWithEmail("a@example.test", "secret-A1"));
        QCOMPARE(signedIn.user.uid, QStringLiteral("uidA"));
        QCOMPARE(auth().currentUser()->uid, QStringLiteral("uidA"));

        // The account's session is no preference: a wipe of every preference leaves it.
        runTask(secureStorage().deleteAll());
        // Both wipes of the preference storage run before the restart, to show that the session
        // entry is kept apart from them.
        runTask(secureStorage().wipeOnSignOut());

        // Back from the keychain without the network.
        m_cloud->setRefusing(true);
        // The count is taken before the restart, so an unchanged count afterwards proves the
        // restore sent no request at all.
        const int requests = m_cloud->server().requestCount();
        restart();
        QVERIFY(auth().isRestored());
        QCOMPARE(auth().currentUser()->uid, QStringLiteral("uidA"));
        QCOMPARE(auth().currentUser()->email, std::optional<QString>("a@example.test"));
        QCOMPARE(m_cloud->server().requestCount(), requests);
        m_cloud->setRefusing(false);
        // The first call that needs a token fetches one with the stored refresh token.
        runTask(store().merge("users/uidA/meta/x", {{"a", 1}}));
        // Exactly one refresh: the restored session carries only the refresh token, and this merge
        // is the first call that needs an ID token.
        QCOMPARE(m_identity->refreshCount, 1);
        QVERIFY(m_cloud->has("users/uidA/meta/x"));

        // After a sign-out nothing comes back.
        auth().signOut();
        // Waiting for the keychain removal to finish keeps restart() from reading a session that
        // has not yet been deleted.
        runTask(auth().sessionStored());
        restart();
        QVERIFY(!auth().currentUser());
    }

    // Sign-up, sign-in, the profile, token refresh and the store taking the tokens, on the real services.
    void realAccountLifecycle()
    {
        REQUIRE_CLOUD_EMULATORS(emu);
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        // A fresh mixed-case address for each run, so the sign-up always creates a new account and
        // the case handling can be checked.
        const QString email = QStringLiteral("New-%1@Example.test").arg(QUuid::createUuid().toString(QUuid::Id128));
        const UserCredential created = runTask(auth().signUpWithEmail(email, "secret-N1"));
        QCOMPARE(created.user.email, std::optional<QString>(email.toLower())); // kept in lower case
        const QString uid = created.user.uid;
        runTask(auth().updateDisplayName("Ann"));
        QCOMPARE(auth().currentUser()->displayName, std::optional<QString>("Ann"));
        const QString photo = QStringLiteral("https://example.test/ann.png");
        // The photo is set by a direct call to the identity endpoint, not through CloudAuth, so
        // the later sign-in can only show it by reading the account's profile.
        const CloudEmulators::Reply photoSet
            = emu->send("POST", emu->identityUrl() + "/identitytoolkit.googleapis.com/v1/accounts:update?key=k",
                        {{"idToken", runTask(auth().idToken())}, {"photoUrl", photo}});
        QCOMPARE(photoSet.status, 200);
        auth().signOut();

        // The same account in another case; the profile is the account's, not only the sign-in reply's.
        const UserCredential signedIn = runTask(auth().signInWithEmail(email.toUpper(), "secret-N1"));
        QCOMPARE(signedIn.user.uid, uid);
        QCOMPARE(auth().currentUser()->displayName, std::optional<QString>("Ann"));
        QCOMPARE(auth().currentUser()->photoUrl, std::optional<QString>(photo));

        // A refreshed token is still this user's to the store and its rules.
        QVERIFY(!runTask(auth().idToken(true)).isEmpty());
        runTask(store().merge("users/" + uid + "/meta/x", {{"a", 1}}));
        QCOMPARE(emu->plain(project, "users/" + uid + "/meta/x")->value("a").toLongLong(), 1);
        // A path under another uid is refused by the rules, so the token identifies exactly this
        // user.
        QCOMPARE(failureCode<DocumentStoreException>(store().merge("users/other/meta/x", {{"a", 1}})),
                 QStringLiteral("permission-denied"));
    }

    // The real identity service's refusals reach the caller as the same errors.
    void realServiceErrors_data()
    {
        QTest::addColumn<bool>("signUp");
        // The password rows use "existing" as a placeholder; the test replaces it before sending
        // anything.
        QTest::addColumn<QString>("email"); // "existing" is an account made for the test, in capitals
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong password") << false << "existing"
                                        << "not-her-secret9"
                                        << "wrong-password";
        QTest::newRow("unknown e-mail") << false << "nobody-here@example.test"
                                        << "whatever1"
                                        << "user-not-found";
        QTest::newRow("no password") << false << "existing"
                                     << ""
                                     << "missing-password";
        QTest::newRow("existing account in other case") << true << "existing"
                                                        << "secret-A2"
                                                        << "email-already-in-use";
        QTest::newRow("weak password") << true << "weak@example.test"
                                       << "123"
                                       << "weak-password";
        QTest::newRow("sign-up without password") << true << "nopass@example.test"
                                                  << ""
                                                  << "missing-password";
        QTest::newRow("bad e-mail") << true << "not-an-email"
                                    << "secret-X1"
                                    << "invalid-email";
    }
    // Each row runs on a new emulator project, so no account from another row can change the
    // outcome.
    void realServiceErrors()
    {
        QFETCH(bool, signUp);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        REQUIRE_CLOUD_EMULATORS(emu);
        emu->pointDeploymentAt(emu->newProject());
        if (email == QLatin1String("existing"))
            email = emu->signUp(QStringLiteral("existing"), QStringLiteral("secret-A1")).email.toUpper();
        // The lambda is called at once, and the coroutine task it returns is awaited inside
        // authErrorCode.
        QCOMPARE(authErrorCode([&]() -> QCoro::Task<void> {
                     if (signUp)
                         co_await auth().signUpWithEmail(email, password);
                     else
                         co_await auth().signInWithEmail(email, password);
                 }()),
                 code);
        // No refusal may leave a user signed in.
        QVERIFY(!auth().currentUser());
    }

    void serviceErrorsReachTheCaller_data()
    {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        // A fragment the exception's message must contain, not the whole message.
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong password") << false << "a@example.test"
                                        << "not-her-secret9"
                                        << "wrong-password"
                                        << "The password is invalid";
        QTest::newRow("unknown e-mail") << false << "b@example.test"
                                        << "whatever1"
                                        << "user-not-found"
                                        << "no user record";
        QTest::newRow("existing account") << true << "a@example.test"
                                          << "secret-A2"
                                          << "email-already-in-use"
                                          << "already in use";
        QTest::newRow("weak password") << true << "c@example.test"
                                       << "123"
                                       << "weak-password"
                                       << "at least 6 characters";
        QTest::newRow("bad e-mail") << true << "not-an-email"
                                    << "secret-X1"
                                    << "invalid-email"
                                    << "badly formatted";
    }
    void serviceErrorsReachTheCaller()
    {
        QFETCH(bool, signUp);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, text);
        // Capture starts before the request, so anything the failure path logs is checked.
        LogCapture log;
        try {
            if (signUp)
                runTask(auth().signUpWithEmail(email, password));
            else
                runTask(auth().signInWithEmail(email, password));
            // Reached only if the call succeeded, which no row allows.
            QFAIL("no error");
        } catch (const AuthException &e) {
            QCOMPARE(e.code(), code);
            QVERIFY2(QString::fromUtf8(e.what()).contains(text), e.what());
            QVERIFY(!QString::fromUtf8(e.what()).contains(password));
        }
        QVERIFY(!auth().currentUser());
        // Neither the password nor the key travels in an address or reaches the log.
        for (const HttpRequest &r : m_cloud->server().requests()) {
            QVERIFY(!r.target.contains(password));
            QVERIFY(!r.target.contains("test-api-key"));
        }
        QVERIFY(log.lines().filter(password).isEmpty());
    }

    // A refresh the service refuses for good ends the session; a network failure does not.
    void refreshFailures_data()
    {
        // The fault words are matched in refreshFailures; any other word, such as "503", falls
        // through to the injected server error.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("code");
        // True when the failure should leave the session both in memory and in the keychain.
        QTest::addColumn<bool>("staysSignedIn");
        QTest::newRow("revoked") << "revoke"
                                 << "user-token-expired" << false;
        QTest::newRow("disabled") << "disable"
                                  << "user-disabled" << false;
        QTest::newRow("connection refused") << "refuse"
                                            << "network-request-failed" << true;
        QTest::newRow("server error") << "503"
                                      << "network-request-failed" << true;
    }
    void refreshFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, code);
        QFETCH(bool, staysSignedIn);
        // Signing in before the fault is injected lets the sign-in succeed, so only the refresh
        // meets the fault.
        runTask(auth().signInWithEmail("a@example.test", "secret-A1"));
        if (fault == "revoke")
            m_identity->revokeSessions("uidA");
        else if (fault == "disable")
            m_identity->accounts["uidA"].disabled = true;
        else if (fault == "refuse")
            m_cloud->setRefusing(true);
        else
            m_cloud->addFault({.match = "securetoken", .status = 503});
        LogCapture log;
        // Passing true forces a refresh, so the injected fault is always reached.
        QCOMPARE(authErrorCode([]() -> QCoro::Task<void> { co_await auth().idToken(true); }()), code);
        QCOMPARE(auth().currentUser().has_value(), staysSignedIn);
        // The network is allowed back before the restart, so restoreSession can only keep or drop
        // what the failed refresh left in the keychain.
        m_cloud->setRefusing(false);
        runTask(auth().sessionStored());
        restart();
        // After the restart the outcome must match the in-memory state: a revoked or disabled
        // account stays signed out, and a network failure keeps its session.
        QCOMPARE(auth().currentUser().has_value(), staysSignedIn);
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains("rt.uidA") && !line.contains("idt.uidA"), qPrintable(line));
    }

    // A short-lived ID token is renewed before calls that need it, and the display name is the account's.
    void tokensRenewAndNameUpdates()
    {
        m_identity->idTokenLifetimeSeconds = 30; // inside the early-refresh margin: every call renews
        runTask(auth().signInWithEmail("a@example.test", "secret-A1"));
        // Two merges in a row each need a token, and the short lifetime forces a renewal for each
        // of them.
        runTask(store().merge("users/uidA/meta/x", {{"a", 1}}));
        runTask(store().merge("users/uidA/meta/x", {{"a", 2}}));
        // Two refreshes, one per merge, show that the token from sign-in was not reused.
        QCOMPARE(m_identity->refreshCount, 2);
        QCOMPARE(m_cloud->plain("users/uidA/meta/x")["a"].toLongLong(), 2);

        QSignalSpy changes(&auth(), &CloudAuth::authStateChanged);
        runTask(auth().updateDisplayName("Ann"));
        QCOMPARE(m_identity->accounts["uidA"].displayName, QStringLiteral("Ann"));
        QCOMPARE(auth().currentUser()->displayName, std::optional<QString>("Ann"));
        // The name update emits exactly one state change.
        QCOMPARE(changes.size(), 1);
        restart();
        // The new name is still there after a restart, not only in the old run's memory.
        QCOMPARE(auth().currentUser()->displayName, std::optional<QString>("Ann"));
    }

    // The container may dispose the auth service while its keychain write is under way: the write
    // still lands and nothing touches the disposed object afterwards.
    void sessionWriteOutlivesTheAuthService()
    {
        // An in-memory store whose operations are slowed by delayMs, so the removal is still
        // pending when the service object is destroyed.
        auto slow = std::make_shared<MemorySecureStore>();
        slow->entries.insert("session", R"({"uid":"uidA","refreshToken":"r1"})");
        slow->delayMs = 100;
        // Every CloudAuth built from here on uses this store, until cleanup() clears the override.
        CloudAuth::setSessionBackendForTesting(slow);
        {
            CloudAuth gone;
            runTask(gone.restoreSession());
            QCOMPARE(gone.currentUser()->uid, QStringLiteral("uidA"));
            gone.signOut(); // the removal starts and waits for the store
        }
        // QTRY_VERIFY polls until the entry is gone or its timeout ends, so this waits for the
        // write that outlived the service.
        QTRY_VERIFY(!slow->entries.contains("session"));
        CloudAuth next;
        runTask(next.restoreSession());
        // A new service finds no session, which shows the removal reached the store.
        QVERIFY(!next.currentUser());
    }
};

// Runs the test cases without a GUI application object.
QTEST_GUILESS_MAIN(CloudAuthTest)
#include "cloud_auth_test.moc"
