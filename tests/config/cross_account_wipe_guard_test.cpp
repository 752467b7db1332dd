#include "cloud_account_fixture.h"
#include "config/app_service_providers.h"
#include "config/auth_providers.h"
#include "config/note_providers.h"
#include "config/sync_providers.h"
#include "core/l10n/app_tr.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "services/app_version_service.h"
#include "services/telemetry_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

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
        CrossAccountWipeGuard::readRetryDelaysMs = {20, 50};
        ProviderContainer c;
        c.read(appVersionServiceProvider).setPackageInfoReaderForTesting([] {
            return AppVersionService::PackageInfo{QStringLiteral("1.0.2"), QStringLiteral("5")};
        });
        CloudAuth &cloudAuth = c.read(cloudAuthProvider);
        c.read(crossAccountWipeGuardProvider);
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

    // Runs are handled in event order; waiters learn when the account they wait for is gone.
    void runsAreSerialised()
    {
        int wipes = 0;
        ProviderContainer c;
        c.overrideWith(crossAccountWipeGuardProvider, [&wipes](ProviderContainer &pc) {
            return std::make_shared<CrossAccountWipeGuard>(
                pc.read(authStateProvider), pc.read(telemetryServiceProvider), [&wipes]() -> QCoro::Task<void> {
                    ++wipes;
                    co_return;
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
