/*
 * Tests the reminder switches (recording and sync) against an in-memory keychain and a real
 * NotificationService whose schedule file lives in a temporary folder and whose clock is fixed.
 * Each test installs a MemorySecureStoreGuard, builds a ProviderContainer, and calls
 * useTestService on it before any notifier is read, so the notifiers schedule through the test's
 * own service. The tests then check three things in the service and the schedule file: what the
 * stored text turns into, how a toggle publishes, stores and schedules, and how a scheduling
 * failure reaches the caller. init empties the data folder so no schedule carries over between
 * tests.
 */
#include "config/reminder_providers.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "memory_secure_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
// The fixed "now" every test service reports, so an expected first firing is exactly kStart plus
// the reminder's interval.
constexpr qint64 kStart = 1773069600000LL;
} // namespace

class ReminderSwitchNotifierTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owned here and handed to the container without ownership, so the test can still inspect its
    // reminders after the notifier has used it.
    std::unique_ptr<NotificationService> m_service;

    QString schedulePath() const { return m_dir.filePath(QStringLiteral("data/reminders.json")); }

    // A fresh service per call replaces the previous one; each test calls this right after
    // building its container, before reading a notifier.
    void useTestService(ProviderContainer &c)
    {
        NotificationService::Options o;
        o.schedulePath = schedulePath();
        o.nowMs = [] { return kStart; };
        m_service = std::make_unique<NotificationService>(o);
        c.overrideWith(notificationServiceProvider, [this](ProviderContainer &) {
            // The no-op deleter leaves deletion to m_service.
            return std::shared_ptr<NotificationService>(m_service.get(), [](NotificationService *) {});
        });
    }

    // Reads the notifier and waits, with qWaitFor's default timeout, for its stored choice to
    // load.
    template<class N>
    static N &loaded(ProviderContainer &c, const Provider<N> &p)
    {
        N &n = c.read(p);
        if (!n.isLoaded()) // the callers' checks fail if it never loads
            static_cast<void>(QTest::qWaitFor([&n] { return n.isLoaded(); }));
        return n;
    }

private Q_SLOTS:
    void init()
    {
        // A plain file named "data" is left by scheduleFailureReachesTheCaller, so it is removed
        // as a file first and then as a folder.
        QFile::remove(m_dir.filePath(QStringLiteral("data")));
        QDir(m_dir.filePath(QStringLiteral("data"))).removeRecursively();
    }

    // Only the exact text "true" switches a reminder on.
    void readsTheStoredChoice_data()
    {
        QTest::addColumn<QString>("stored"); // null: no entry
        QTest::addColumn<bool>("on");
        QTest::newRow("true") << QString("true") << true;
        QTest::newRow("True") << QString("True") << false;
        QTest::newRow("1") << QString("1") << false;
        QTest::newRow("false") << QString("false") << false;
        // A null QString, so readsTheStoredChoice inserts no entry for this row.
        QTest::newRow("absent") << QString() << false;
    }
    void readsTheStoredChoice()
    {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        MemorySecureStoreGuard guard;
        // Both keys get the same text, so the row checks that both notifiers parse it the same
        // way.
        if (!stored.isNull()) {
            guard.store->entries.insert(PrefKeys::recordingReminderEnabled, stored);
            guard.store->entries.insert(PrefKeys::syncReminderEnabled, stored);
        }
        ProviderContainer c;
        useTestService(c);
        QCOMPARE(loaded(c, recordingReminderEnabledProvider).state(), on);
        QCOMPARE(loaded(c, syncReminderEnabledProvider).state(), on);
    }

    // The switch moves at once, the choice is stored, and the reminder follows it.
    void toggleStoresAndSchedules_data()
    {
        QTest::addColumn<bool>("daily");
        QTest::newRow("daily") << true;
        QTest::newRow("weekly") << false;
    }
    void toggleStoresAndSchedules()
    {
        QFETCH(bool, daily);
        MemorySecureStoreGuard guard;
        ProviderContainer c;
        useTestService(c);
        // The cast gives both branches of the conditional one type, the shared
        // ReminderSwitchNotifier reference.
        ReminderSwitchNotifier &n = daily
            ? static_cast<ReminderSwitchNotifier &>(loaded(c, recordingReminderEnabledProvider))
            : loaded(c, syncReminderEnabledProvider);
        const QString key = daily ? PrefKeys::recordingReminderEnabled : PrefKeys::syncReminderEnabled;
        const int id = daily ? NotificationService::dailyReminderId : NotificationService::weeklySyncReminderId;
        const qint64 interval = daily ? NotificationService::dailyIntervalMs : NotificationService::weeklyIntervalMs;

        // The task is held without being run, so the check below shows that the state flips before
        // anything is stored.
        auto on = n.toggle();
        QVERIFY(n.state());
        runTask(std::move(on));
        QCOMPARE(guard.store->entries.value(key), QStringLiteral("true"));
        // With the daily row the first firing is kStart + dailyIntervalMs, one interval after the
        // fixed clock.
        QCOMPARE(m_service->reminders().nextFiringMs(id), kStart + interval);

        runTask(n.toggle());
        QVERIFY(!n.state());
        QCOMPARE(guard.store->entries.value(key), QStringLiteral("false"));
        QVERIFY(!m_service->reminders().contains(id));

        // On again: exactly one reminder under the id.
        runTask(n.toggle());
        QVERIFY(m_service->reminders().contains(id));
        QFile f(schedulePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // One "id" in the file proves that switching off and on again replaced the reminder
        // instead of adding a second one.
        QCOMPARE(f.readAll().count("\"id\""), 1);
    }

    // A reminder that cannot be scheduled fails the toggle after the choice was published and stored.
    void scheduleFailureReachesTheCaller()
    {
        MemorySecureStoreGuard guard;
        ProviderContainer c;
        useTestService(c);
        // A file where the data folder must go makes the schedule write fail.
        QFile blocker(m_dir.filePath(QStringLiteral("data"))); // a file where the folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecordingReminderNotifier &n = loaded(c, recordingReminderEnabledProvider);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(n.toggle()));
        // The switch stays on and the choice stays stored even though the toggle threw, and no
        // reminder was scheduled.
        QVERIFY(n.state());
        QCOMPARE(guard.store->entries.value(PrefKeys::recordingReminderEnabled), QStringLiteral("true"));
        QVERIFY(!m_service->reminders().contains(NotificationService::dailyReminderId));
    }
};

QTEST_GUILESS_MAIN(ReminderSwitchNotifierTest)
#include "reminder_switch_notifier_test.moc"
