#include "core/utils/platform_channels.h"
#include "memory_secure_store.h"
#include "norvel_entry.h"
#include "presentation/shared/shell/norvel_app.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class NorvelEntryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The entry shows the splash in the host's window, runs start-up and hands over to the root.
    void runsStartUpAndHandsOverToTheRoot()
    {
        QTemporaryDir home;
        qputenv("NORVEL_HOME_OVERRIDE", home.path().toUtf8());
        MemorySecureStoreGuard store;
        auto *window = new QMainWindow;
        runApp(window, PlatformChannels::instance(), EntryOptions{SplashOptions{50, 20, true}});
        window->resize(800, 600);
        window->show();
        QVERIFY(qobject_cast<SplashScreen *>(window->centralWidget()));
        QCOMPARE(window->windowTitle(), QStringLiteral("Norvelo"));

        QTRY_VERIFY_WITH_TIMEOUT(window->findChild<NorvelApp *>(), 10000);
        auto *root = window->findChild<NorvelApp *>();
        QTRY_COMPARE(root->seen(), std::optional<bool>(false));
        QCOMPARE(root->homeView()->objectName(), QStringLiteral("OnboardingScreen"));
        QVERIFY(root->homeView()->isVisible());

        // The container goes with the window, after every view that uses it.
        delete window;
        qunsetenv("NORVEL_HOME_OVERRIDE");
    }
};

QTEST_MAIN(NorvelEntryTest)
#include "norvel_entry_test.moc"
