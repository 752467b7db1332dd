/*
 * Checks two providers built on the auth state. The signed-in flag follows every change of that
 * state. The cross-account wipe guard, given a counting wipe in place of the real one, wipes only
 * when a different uid signs in over a stored, non-empty one. Each row builds its own container
 * and in-memory store, so no state passes between rows.
 */
#include "config/auth_providers.h"
#include "core/utils/preference_keys.h"
#include "log_capture.h"
#include "memory_secure_store.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
CloudUser user(const QString &uid)
{
    // A user with only a uid; the other three fields stay empty, which is all these checks read.
    return CloudUser{uid, std::nullopt, std::nullopt, std::nullopt};
}
} // namespace

class AuthProvidersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signedInFollowsTheAuthState()
    {
        ProviderContainer c;
        auto &signedIn = c.read(isSignedInProvider);
        QCOMPARE(signedIn.state(), false);
        c.read(authStateProvider).setState(user("u1"));
        QCOMPARE(signedIn.state(), true);
        c.read(authStateProvider).setState(std::nullopt);
        QCOMPARE(signedIn.state(), false);
    }

    // The guard wipes only when another account signs in while the device still holds a uid.
    void wipeGuard_data()
    {
        QTest::addColumn<QString>("storedUid"); // "<none>": nothing stored
        QTest::addColumn<QString>("signInUid"); // "<none>": stays signed out
        QTest::addColumn<bool>("wipes");
        QTest::addColumn<QString>("uidAfter");
        QTest::newRow("first sign-in") << "<none>"
                                       << "u1" << false << "u1";
        QTest::newRow("same account again") << "u1"
                                            << "u1" << false << "u1";
        QTest::newRow("empty stored uid") << ""
                                          << "u2" << false << "u2";
        QTest::newRow("another account") << "u1"
                                         << "u2" << true << "u2";
        QTest::newRow("signed out") << "u1"
                                    << "<none>" << false << "u1";
    }
    void wipeGuard()
    {
        QFETCH(QString, storedUid);
        QFETCH(QString, signInUid);
        QFETCH(bool, wipes);
        QFETCH(QString, uidAfter);

        MemorySecureStoreGuard guard;
        // The store answers after 5 ms, so the guard's read of the stored uid is still out when
        // the sign-in arrives; the QTRY below waits for it.
        guard.store->delayMs = 5;
        if (storedUid != "<none>")
            guard.store->entries.insert(PrefKeys::lastSignedInUid, storedUid);
        int wiped = 0;
        ProviderContainer c;
        // The override swaps the real wipe for one that only counts and reports success, so the
        // test sees how often the guard decides to wipe without erasing anything.
        c.overrideWith(crossAccountWipeGuardProvider, [&wiped](ProviderContainer &pc) {
            return std::make_shared<CrossAccountWipeGuard>(
                pc.read(authStateProvider), pc.read(telemetryServiceProvider),
                [&wiped](CrossAccountWipeGuard::WipeOrder) -> QCoro::Task<bool> {
                    ++wiped;
                    co_return true;
                });
        });
        LogCapture log;
        // Reading the provider builds the guard before the sign-in, so it sees the auth change
        // when it happens.
        c.read(crossAccountWipeGuardProvider);
        if (signInUid != "<none>")
            c.read(authStateProvider).setState(user(signInUid));
        QTRY_COMPARE(guard.store->entries.value(PrefKeys::lastSignedInUid, "<none>"), uidAfter);
        // The extra wait gives a late wipe time to show up in the count.
        QTest::qWait(30);
        QCOMPARE(wiped, wipes ? 1 : 0);
        // The expected line is built from the row's raw strings, e.g. "uid changed u1 → u2;
        // wiping", and must appear only in the "another account" row.
        QCOMPARE(log.contains("[CrossAccountGuard] uid changed " + storedUid + " → " + signInUid + "; wiping"), wipes);
    }
};

QTEST_GUILESS_MAIN(AuthProvidersTest)
#include "auth_providers_test.moc"
