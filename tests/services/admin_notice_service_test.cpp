#include "cloud_account_fixture.h"
#include "cloud_emulators.h"
#include "config/cloud_providers.h"
#include "core/utils/clock.h"
#include "core/utils/date_time.h"
#include "coro_test.h"
#include "log_capture.h"
#include "notice_fixtures.h"
#include "recording_url_launcher.h"
#include "services/admin_notice_service.h"
#include "services/document_store.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class AdminNoticeServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The 50 newest by publication, read signed out from the real store; expired, stale and malformed ones
    // left out, the malformed one alone and with a log line.
    void historyOfTheStore()
    {
        REQUIRE_CLOUD_EMULATORS(emu);
        CloudAccountFixture account;
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        NoticeFixtures::seedHistory(
            [&](const QString &path, const QVariantMap &fields) { emu->putPlain(project, path, fields); });
        LogCapture log;
        ProviderContainer clients;
        AdminNoticeService service(clients.read(documentStoreProvider));
        const QList<AdminNotice> list = runTask(service.fetchHistory());
        QStringList ids;
        for (const AdminNotice &n : list)
            ids.append(n.id);
        QCOMPARE(list.size(), NoticeFixtures::listedAfterSeed);
        QCOMPARE(ids.mid(0, 3), QStringList({"archived", "capital", "filler-00"}));
        QCOMPARE(ids.last(), QStringLiteral("filler-44")); // the older ten are beyond the 50
        for (const char *gone : {"expired", "stale", "malformed"})
            QVERIFY2(!ids.contains(QString::fromLatin1(gone)), gone);
        QCOMPARE(list[1].severity, AdminNoticeSeverity::info);
        QVERIFY(log.contains(QStringLiteral("[AdminNotice] Skipped notice malformed: field expires_at")));
    }

    // What the store does with the publication order: a notice without published_at is not in the
    // query's answer at all, and text dates order above every timestamp (a type order, not a time order).
    void publicationOrderOfTheStore()
    {
        REQUIRE_CLOUD_EMULATORS(emu);
        CloudAccountFixture account;
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        const auto put = [&](const QString &id, const QVariantMap &fields) {
            emu->putPlain(project, QStringLiteral("admin_notices/") + id, fields);
        };
        put(QStringLiteral("recent"), NoticeFixtures::notice("info", "Recent", "An hour ago.", 3600));
        QVariantMap textDated = NoticeFixtures::notice("info", "Text dated", "Two days ago.", 0);
        textDated.insert(QStringLiteral("published_at"),
                         DateTime::fromEpochUs(Clock::nowUs() - 2LL * 24 * 3600 * 1000000, true).toIsoString());
        put(QStringLiteral("text-dated"), textDated);
        QVariantMap undated = NoticeFixtures::notice("info", "Undated", "No time.", 0);
        undated.remove(QStringLiteral("published_at"));
        put(QStringLiteral("undated"), undated);

        ProviderContainer clients;
        AdminNoticeService service(clients.read(documentStoreProvider));
        QStringList ids;
        for (const AdminNotice &n : runTask(service.fetchHistory()))
            ids.append(n.id);
        QCOMPARE(ids, QStringList({"text-dated", "recent"}));
    }

    // The document id wins over a stored "id"; a notice without expiry and without a publication time
    // never goes stale; one with an expiry stays however old.
    void parseRules()
    {
        Document withId{QStringLiteral("admin_notices/real"),
                        {{QStringLiteral("id"), QStringLiteral("fake")},
                         {QStringLiteral("severity"), QStringLiteral("info")},
                         {QStringLiteral("title"), QStringLiteral("T")},
                         {QStringLiteral("body"), QStringLiteral("B")}},
                        {},
                        {}};
        Document old = withId;
        old.path = QStringLiteral("admin_notices/old");
        old.fields.insert(QStringLiteral("published_at"), QStringLiteral("2001-01-01T00:00:00Z"));
        old.fields.insert(QStringLiteral("expires_at"), QStringLiteral("2999-01-01T00:00:00Z"));
        Document noTitle = withId;
        noTitle.fields.remove(QStringLiteral("title"));
        const QList<AdminNotice> list = AdminNoticeService::parseHistory({withId, noTitle, old});
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].id, QStringLiteral("real"));
        QCOMPARE(list[1].id, QStringLiteral("old"));
    }

    // A failing query reaches the caller.
    void storeFailureIsThrown()
    {
        CloudAccountFixture account;
        account.cloud.addFault({.match = QStringLiteral("runQuery"), .status = 503});
        ProviderContainer clients;
        AdminNoticeService service(clients.read(documentStoreProvider));
        QVERIFY_THROWS_EXCEPTION(DocumentStoreException, runTask(service.fetchHistory()));
    }

    // Only https and mailto links go to the launcher; the rest is logged and ignored.
    void actionLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://norvelo.app/news" << true;
        QTest::newRow("mailto") << "mailto:support@norvelo.app" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://norvelo.app" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("http") << "http://norvelo.app" << false;
        QTest::newRow("smb") << "smb://host/share" << false;
        QTest::newRow("custom handler") << "vscode://open?x=1" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "/etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }
    void actionLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        RecordingUrlLauncher launcher;
        LogCapture log;
        QCOMPARE(AdminNoticeService::openAction(url, launcher), opened);
        QCOMPARE(launcher.opened.size(), opened ? 1 : 0);
        QCOMPARE(log.contains(QStringLiteral("[AdminNotice] Link not opened")), !opened);
    }
};

QTEST_MAIN(AdminNoticeServiceTest)
#include "admin_notice_service_test.moc"
