#include "config/widget_auto_push_bootstrap.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/utils/platform_channels.h"
#include "core/utils/unawaited.h"
#include "fake_widget_store.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "services/home_widget_service.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class WidgetAutoPushBootstrapTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With no banner notice the widget's notice fields are cleared at once and again on a new UI language.
    void pushesTheNoticeFieldsOnCreationAndLanguageChange()
    {
        MemorySecureStoreGuard store;
        FakeWidgetStore widgets;
        QStringList &calls = widgets.calls;
        LogCapture log;
        ProviderContainer c;
        c.read(widgetAutoPushBootstrapProvider);
        const QStringList once = {"noticeId=", "noticeTitle=", "noticeBody=", "noticeSeverity=info", "updateWidget"};
        QTRY_COMPARE(calls, once);
        unawaited(c.read(appLocaleProvider).set(QStringLiteral("ja")));
        QTRY_COMPARE(calls, once + once);
        QCOMPARE(log.lines().count("[HomeWidget] Notice updated: (cleared)"), 2);
    }

    // Without a widget store the push fails quietly.
    void failedPushIsQuiet()
    {
        MemorySecureStoreGuard store;
        LogCapture log;
        ProviderContainer c;
        c.read(widgetAutoPushBootstrapProvider);
        QTest::qWait(20);
        QVERIFY(log.lines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(WidgetAutoPushBootstrapTest)
#include "widget_auto_push_bootstrap_test.moc"
