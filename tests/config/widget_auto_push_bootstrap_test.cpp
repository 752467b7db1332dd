/*
 * Checks that reading the widget auto-push bootstrap from a ProviderContainer pushes the first
 * banner admin notice into the home widget's notice fields and then asks for a widget update. It
 * should push again on a UI language change, a dismissal or an emptied notice list. A
 * FakeWidgetStore stands in for the platform widget store and records each call as a "key=value"
 * string or "updateWidget". noticeFields reduces that record to the latest value of the four
 * notice fields. Each test first sets up an in-memory secure store and a CloudAccountFixture, and
 * LogCapture lets it check the log lines.
 */
#include "cloud_account_fixture.h"
#include "config/admin_notice_providers.h"
#include "config/app_locale_provider.h"
#include "config/app_service_providers.h"
#include "config/widget_auto_push_bootstrap.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/utils/unawaited.h"
#include "coro_test.h"
#include "fake_widget_store.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "notice_fixtures.h"
#include "services/home_widget_service.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
// The widget's notice fields as the store holds them after the calls so far.
QStringList noticeFields(const QStringList &calls)
{
    // Later calls overwrite earlier ones for the same key, so each field keeps its latest value.
    // For example, "noticeId=a", "updateWidget", "noticeId=b" leaves noticeId=b.
    QMap<QString, QString> last;
    for (const QString &call : calls) {
        const qsizetype eq = call.indexOf(QLatin1Char('='));
        // Requiring eq above zero skips entries with no '=' (such as updateWidget) and entries
        // that start with one.
        if (eq > 0)
            last.insert(call.left(eq), call.mid(eq + 1));
    }
    QStringList out;
    // The keys come out in a fixed order. A field never written appears as "key=", so it compares
    // the same as a field written empty.
    for (const char *key : {"noticeId", "noticeTitle", "noticeBody", "noticeSeverity"})
        out << QLatin1String(key) + QLatin1Char('=') + last.value(QLatin1String(key));
    return out;
}
} // namespace

class WidgetAutoPushBootstrapTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With no banner notice the widget's notice fields are cleared at once and again on a new UI language.
    void pushesTheNoticeFieldsOnCreationAndLanguageChange()
    {
        MemorySecureStoreGuard store;
        CloudAccountFixture account;
        auto widgets = std::make_shared<FakeWidgetStore>();
        QStringList &calls = widgets->calls;
        LogCapture log;
        ProviderContainer c;
        // Every read gets the same shared fake, so the test keeps its handle on the recorded
        // calls.
        c.overrideWith(homeWidgetPlatformProvider, [widgets](ProviderContainer &) { return widgets; });
        // Reading the provider is what starts the bootstrap; the returned value is not needed.
        c.read(widgetAutoPushBootstrapProvider);
        // With no notice, the fields are cleared with severity info, followed by exactly one
        // updateWidget.
        const QStringList once = {"noticeId=", "noticeTitle=", "noticeBody=", "noticeSeverity=info", "updateWidget"};
        QTRY_COMPARE(calls, once);
        unawaited(c.read(appLocaleProvider).set(QStringLiteral("ja")));
        // The language change repeats the same five calls, so the full record must be exactly two
        // copies.
        QTRY_COMPARE(calls, once + once);
        QCOMPARE(log.lines().count("[HomeWidget] Notice updated: (cleared)"), 2);
    }

    // The first banner notice reaches the widget in the UI language; a new language, a dismissal and an
    // emptied list push again.
    void pushesTheFirstBannerNotice()
    {
        MemorySecureStoreGuard store;
        CloudAccountFixture account;
        QVariantMap maintenance = NoticeFixtures::notice(QStringLiteral("warning"), QStringLiteral("Maintenance"),
                                                         QStringLiteral("Sync pauses at 22:00."), 60);
        // The Japanese title and body show which language the pushed fields were taken from.
        maintenance.insert(QStringLiteral("titleByLang"), QVariantMap{{QStringLiteral("ja"), QStringLiteral("保守")}});
        maintenance.insert(QStringLiteral("bodyByLang"),
                           QVariantMap{{QStringLiteral("ja"), QStringLiteral("22時に同期を停止します。")}});
        NoticeFixtures::put(account.cloud, QStringLiteral("maintenance"), maintenance);
        NoticeFixtures::put(account.cloud, QStringLiteral("formats"),
                            NoticeFixtures::notice(QStringLiteral("critical"), QStringLiteral("New formats"),
                                                   QStringLiteral("DOCX and PDF."), 3600));
        auto widgets = std::make_shared<FakeWidgetStore>();
        LogCapture log;
        ProviderContainer c;
        c.overrideWith(homeWidgetPlatformProvider, [widgets](ProviderContainer &) { return widgets; });
        // English is set before the bootstrap is read, so the first push must use the English
        // texts.
        unawaited(c.read(appLocaleProvider).set(QStringLiteral("en")));
        c.read(widgetAutoPushBootstrapProvider);
        // The test expects maintenance here, not the critical formats notice.
        QTRY_COMPARE(noticeFields(widgets->calls),
                     QStringList({"noticeId=maintenance", "noticeTitle=Maintenance", "noticeBody=Sync pauses at 22:00.",
                                  "noticeSeverity=warning"}));
        QTRY_VERIFY(log.contains(QStringLiteral("[HomeWidget] Notice updated: Maintenance")));

        unawaited(c.read(appLocaleProvider).set(QStringLiteral("ja")));
        QTRY_COMPARE(noticeFields(widgets->calls),
                     QStringList({"noticeId=maintenance", "noticeTitle=保守", "noticeBody=22時に同期を停止します。",
                                  "noticeSeverity=warning"}));

        // Dismissing the notice on the widget makes the remaining formats notice the one pushed.
        runTask(dismissAdminNotice(c, QStringLiteral("maintenance")));
        QTRY_COMPARE(noticeFields(widgets->calls),
                     QStringList({"noticeId=formats", "noticeTitle=New formats", "noticeBody=DOCX and PDF.",
                                  "noticeSeverity=critical"}));

        runTask(dismissAdminNotice(c, QStringLiteral("formats")));
        // Once both notices are dismissed, the fields go back to the cleared values.
        QTRY_COMPARE(noticeFields(widgets->calls),
                     QStringList({"noticeId=", "noticeTitle=", "noticeBody=", "noticeSeverity=info"}));
        // The clearing must end with an updateWidget, so the widget refreshes after its fields
        // change.
        QTRY_COMPARE(widgets->calls.last(), QStringLiteral("updateWidget"));
    }

    // Without a widget store the push fails quietly; a store that fails has its error logged.
    void failedPush_data()
    {
        // Whether a FakeWidgetStore is installed at all.
        QTest::addColumn<bool>("store");
        QTest::addColumn<QString>("line"); // empty: nothing logged
        QTest::newRow("no widget store") << false << QString();
        QTest::newRow("store fails") << true << "[HomeWidget] notice push failed: disk full";
    }
    void failedPush()
    {
        QFETCH(bool, store);
        QFETCH(QString, line);
        MemorySecureStoreGuard prefs;
        CloudAccountFixture account;
        LogCapture log;
        {
            // The container lives only in this scope, so it is destroyed before the log is read.
            ProviderContainer c;
            if (store) {
                auto widgets = std::make_shared<FakeWidgetStore>();
                // Every call to the fake throws, and the exception message is expected to appear
                // in the logged line.
                widgets->failure = [] { throw std::runtime_error("disk full"); };
                c.overrideWith(homeWidgetPlatformProvider, [widgets](ProviderContainer &) { return widgets; });
            }
            c.read(widgetAutoPushBootstrapProvider);
            // Gives the asynchronous push 20 ms to run before the container goes away.
            QTest::qWait(20);
        }
        // The log must be exactly empty or exactly that one line, so no other line may be logged
        // in either case.
        QCOMPARE(log.lines(), line.isEmpty() ? QStringList() : QStringList{line});
    }
};

QTEST_GUILESS_MAIN(WidgetAutoPushBootstrapTest)
#include "widget_auto_push_bootstrap_test.moc"
