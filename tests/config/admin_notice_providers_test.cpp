#include "cloud_account_fixture.h"
#include "config/admin_notice_providers.h"
#include "config/local_data_reset_targets.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "notice_fixtures.h"
#include "services/local_data_reset_service.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
QStringList idsOf(const QList<AdminNotice> &list)
{
    QStringList ids;
    for (const AdminNotice &n : list)
        ids.append(n.id);
    return ids;
}
} // namespace

class AdminNoticeProvidersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The dismissed ids load from the store (empty parts dropped) and grow in dismissal order.
    void dismissedIdsLoadAndGrow()
    {
        MemorySecureStoreGuard prefs;
        prefs.store->entries.insert(PrefKeys::dismissedNoticeIds, QStringLiteral("a,,b"));
        ProviderContainer c;
        LogCapture log;
        auto &dismissed = c.read(adminNoticeDismissedIdsProvider);
        // Asked before the stored ids are read: the earlier ones are kept.
        runTask(dismissAdminNotice(c, QStringLiteral("c")));
        QCOMPARE(dismissed.state(), QStringList({"a", "b", "c"}));
        runTask(dismissAdminNotice(c, QStringLiteral("d")));
        runTask(dismissAdminNotice(c, QStringLiteral("c")));
        QCOMPARE(prefs.store->entries.value(PrefKeys::dismissedNoticeIds), QStringLiteral("a,b,c,d"));
        QVERIFY(log.contains(QStringLiteral("[AdminNotice] Dismissed d")));
    }

    // The banner list: active, not dismissed, in history order; empty while loading or failed, kept while
    // the store is out of reach.
    void bannerListFollowsHistoryAndDismissals()
    {
        QTemporaryDir home;
        qputenv("NORVEL_HOME_OVERRIDE", home.path().toLocal8Bit());
        MemorySecureStoreGuard prefs;
        prefs.store->entries.insert(PrefKeys::dismissedNoticeIds, QStringLiteral("filler-00"));
        CloudAccountFixture account;
        NoticeFixtures::seedHistory(account.cloud);
        ProviderContainer c;
        auto &banner = c.read(adminNoticeBannerListProvider);
        QVERIFY(banner.state().isEmpty());
        auto &history = c.read(adminNoticeHistoryProvider);
        QTRY_VERIFY(history.state().hasValue());
        QTRY_VERIFY(!banner.state().isEmpty());
        const QStringList ids = idsOf(banner.state());
        QVERIFY(!ids.contains(QStringLiteral("archived")));
        QCOMPARE(ids.mid(0, 2), QStringList({"capital", "filler-01"}));
        QCOMPARE(ids.size(), NoticeFixtures::listedAfterSeed - 2);

        runTask(dismissAdminNotice(c, QStringLiteral("capital")));
        QCOMPARE(banner.state().first().id, QStringLiteral("filler-01")); // gone at once

        // The wipe deletes the key and rebuilds the set: dismissed notices show again.
        runTask(LocalDataResetService::instance().wipe(localDataResetTargets(c)));
        QTRY_COMPARE(banner.state().first().id, QStringLiteral("capital"));
        QVERIFY(idsOf(banner.state()).contains(QStringLiteral("filler-00")));

        // A store out of reach for a poll: the history keeps its list, the banner its notices.
        const QStringList shown = idsOf(banner.state());
        account.cloud.addFault({.match = "runQuery", .status = 503});
        QSignalSpy polled(&history, &NotifierBase::loaded);
        history.refresh();
        QTRY_COMPARE(polled.count(), 1);
        QVERIFY(history.state().hasValue());
        QCOMPARE(idsOf(banner.state()), shown);

        // A failing store: the history carries the error and the banner is empty.
        account.cloud.failStatus = 503;
        history.refresh();
        QTRY_COMPARE(polled.count(), 2);
        QVERIFY(history.state().hasError());
        QVERIFY(banner.state().isEmpty());
        qunsetenv("NORVEL_HOME_OVERRIDE");
    }
};

QTEST_MAIN(AdminNoticeProvidersTest)
#include "admin_notice_providers_test.moc"
