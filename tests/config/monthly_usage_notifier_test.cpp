/*
 * Tests MonthlyUsageNotifier and the UsageService behind it, with a fixed clock, an in-memory
 * secure store and a FakeCloud reached through the store base-URL environment variable. init gives
 * each test a new container and overrides the cross-account wipe guard with a wipe that clears
 * secure storage, resets the usage service, invalidates monthlyUsageProvider and counts its runs.
 * The tests cover loading the stored record, counting, taking over the signed-in account's cloud
 * record, and an account switch in which the old account's counters must never reach the new
 * record, even through a count made before the wipe finishes.
 */
#include "config/monthly_usage_notifier.h"
#include "core/utils/clock.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "coro_test.h"
#include "fake_cloud.h"
#include "memory_secure_store.h"
#include "services/cloud_auth.h"

#include <QDateTime>
#include <QTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Clock value in microseconds (milliseconds times 1000), inside the month that record() writes, so
// seeded records belong to the current period.
qint64 midMarchUs()
{
    return QDateTime(QDate(2026, 3, 15), QTime(12, 0)).toMSecsSinceEpoch() * 1000;
}

// Serialised usage record for the current month with only the recording count set.
QVariantMap record(qint64 recordings)
{
    MonthlyUsage u = MonthlyUsage::fresh(QStringLiteral("2026-03"));
    u.recordingCount = recordings;
    return u.toJson();
}

} // namespace

class MonthlyUsageNotifierTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MemorySecureStoreGuard> m_store;
    std::unique_ptr<FakeCloud> m_cloud;
    std::unique_ptr<ProviderContainer> m_c;
    // Runs of the overridden wipe; the tests tell a sign-in that merged from one that switched
    // accounts by this count.
    int m_wipes = 0;

    // The session never expires, so no token refresh happens during a test.
    void signIn(const QString &uid)
    {
        m_c->read(cloudAuthProvider)
            .setSession(CloudUser{uid, {}, {}, {}}, QStringLiteral("test-id-token.") + uid, {},
                        std::numeric_limits<qint64>::max());
    }

private slots:
    void init()
    {
        Clock::setOverride(midMarchUs);
        m_store = std::make_unique<MemorySecureStoreGuard>();
        m_cloud = std::make_unique<FakeCloud>();
        // Deployment::reload must follow qputenv so the cloud client picks up the fake's address.
        qputenv("NORVEL_FIRESTORE_BASE_URL", m_cloud->baseUrl().toUtf8());
        Deployment::reload();
        m_wipes = 0;
        m_c = std::make_unique<ProviderContainer>();
        // The local data wipe as the account guard runs it: preferences, the usage record, the usage notifier.
        m_c->overrideWith(crossAccountWipeGuardProvider, [this](ProviderContainer &c) {
            return std::make_shared<CrossAccountWipeGuard>(
                c.read(authStateProvider), c.read(telemetryServiceProvider),
                [this, &c](CrossAccountWipeGuard::WipeOrder) -> QCoro::Task<bool> {
                    ++m_wipes;
                    co_await secureStorage().wipeOnSignOut();
                    co_await c.read(usageServiceProvider).reset();
                    c.invalidate(monthlyUsageProvider);
                    co_return true;
                });
        });
    }

    void cleanup()
    {
        // The container goes first because the services it owns talk to the fake cloud and the
        // store.
        m_c.reset();
        m_cloud.reset();
        m_store.reset();
        Clock::reset();
    }

    // The container owns the service: one instance per container, and a new container starts unloaded.
    void serviceBelongsToTheContainer()
    {
        // Reading the provider twice from one container must give the same instance.
        UsageService *first = &m_c->read(usageServiceProvider);
        QCOMPARE(&m_c->read(usageServiceProvider), first);
        runTask(first->load());
        QVERIFY(first->isLoaded);
        ProviderContainer other;
        QVERIFY(&other.read(usageServiceProvider) != first);
        QVERIFY(!other.read(usageServiceProvider).isLoaded);
    }

    void publishesAfterLoadAndCounts()
    {
        // Seeds the local record with 4 recordings before the notifier is first read.
        m_store->store->entries.insert(PrefKeys::monthlyUsage, MonthlyUsage::fromJson(record(4))->toJsonText());
        auto &n = m_c->read(monthlyUsageProvider);
        QTRY_COMPARE(n.state().recordingCount, 4);
        // A local recording raises both the total and the local count: 4 becomes 5, local 0
        // becomes 1.
        runTask(n.incrementRecording(UsageSource::local));
        QCOMPARE(n.state().recordingCount, 5);
        QCOMPARE(n.state().localRecordingCount, 1);
        runTask(n.addTokenUsage(UsageSource::userGemini, 100));
        QCOMPARE(n.state().userGeminiAudioInputTokens, 100);
        runTask(n.incrementGeminiSummary());
        QCOMPARE(n.state().ourGeminiSummaryCount, 1);
    }

    void signInMergesTheAccountsRecord()
    {
        m_store->store->entries.insert(PrefKeys::monthlyUsage, MonthlyUsage::fromJson(record(4))->toJsonText());
        // The account's cloud record holds 9 against 4 locally; after sign-in the published count
        // is 9, with no wipe because no other account was signed in before.
        m_cloud->putPlain(QStringLiteral("users/uid-1/usage/2026-03"), record(9));
        auto &n = m_c->read(monthlyUsageProvider);
        QTRY_COMPARE(n.state().recordingCount, 4);
        signIn(QStringLiteral("uid-1"));
        // The provider is read again because sign-in may rebuild the notifier.
        QTRY_COMPARE(m_c->read(monthlyUsageProvider).state().recordingCount, 9);
        QCOMPARE(m_wipes, 0);
    }

    // Another account's counters on the device never reach the new account.
    void accountChangeStartsFromTheNewAccount()
    {
        // A last-signed-in uid that differs from the one signing in is what makes the guard wipe.
        m_store->store->entries.insert(PrefKeys::lastSignedInUid, QStringLiteral("uid-old"));
        m_store->store->entries.insert(PrefKeys::monthlyUsage, MonthlyUsage::fromJson(record(7))->toJsonText());
        m_cloud->putPlain(QStringLiteral("users/uid-new/usage/2026-03"), record(2));
        // Slows every cloud call, so the sign-in load finishes well after the wipe has begun.
        m_cloud->delayMs = 50;
        // Reading the guard creates it, so it is watching when the sign-in happens.
        m_c->read(crossAccountWipeGuardProvider);
        QTRY_COMPARE(m_c->read(monthlyUsageProvider).state().recordingCount, 7);

        signIn(QStringLiteral("uid-new"));
        QTRY_COMPARE(m_wipes, 1);
        QTRY_COMPARE(m_c->read(monthlyUsageProvider).state().recordingCount, 2);
        runTask(m_c->read(monthlyUsageProvider).incrementRecording(UsageSource::ourGemini));
        // 2 from the new account plus 1 gives 3 both in the cloud and locally; the old 7 never
        // enters.
        QCOMPARE(m_cloud->plain(QStringLiteral("users/uid-new/usage/2026-03")).value("recording_count").toLongLong(),
                 3);
        QCOMPARE(MonthlyUsage::fromJsonText(m_store->store->entries.value(PrefKeys::monthlyUsage))->recordingCount, 3);
    }

    // A count made right after the sign-in, before the guard's wipe has run, must not carry the old
    // account's counters into the new account's record.
    void countBeforeTheWipeWaitsForIt()
    {
        m_store->store->entries.insert(PrefKeys::lastSignedInUid, QStringLiteral("uid-old"));
        m_store->store->entries.insert(PrefKeys::monthlyUsage, MonthlyUsage::fromJson(record(7))->toJsonText());
        m_cloud->putPlain(QStringLiteral("users/uid-new/usage/2026-03"), record(2));
        m_c->read(crossAccountWipeGuardProvider);
        QTRY_COMPARE(m_c->read(monthlyUsageProvider).state().recordingCount, 7);

        // Delays each store operation, so the wipe spans several of them and the count below
        // starts before it ends.
        m_store->store->delayMs = 30; // the wipe takes a few keychain round trips
        signIn(QStringLiteral("uid-new"));
        bool counted = false;
        // flagWhenDone keeps the task running and sets counted once it completes.
        auto counting
            = flagWhenDone(m_c->read(monthlyUsageProvider).incrementRecording(UsageSource::ourGemini), &counted);
        QTRY_VERIFY_WITH_TIMEOUT(counted, 10000);
        // The count waited for the wipe: the result is 3, not the 8 that adding to the old 7 would
        // give.
        QCOMPARE(m_wipes, 1);
        QCOMPARE(m_cloud->plain(QStringLiteral("users/uid-new/usage/2026-03")).value("recording_count").toLongLong(),
                 3);
        QCOMPARE(MonthlyUsage::fromJsonText(m_store->store->entries.value(PrefKeys::monthlyUsage))->recordingCount, 3);
    }
};

QTEST_GUILESS_MAIN(MonthlyUsageNotifierTest)
#include "monthly_usage_notifier_test.moc"
