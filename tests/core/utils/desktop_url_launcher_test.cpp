/*
 * Checks the launcher's scheme filter: https and mailto links may be launched, while any other
 * link, a plain string with spaces or an empty one is refused by both canLaunch and launch.
 */
#include "core/utils/desktop_url_launcher.h"

#include <QtTest>

using namespace norvel;

class DesktopUrlLauncherTest : public QObject
{
    Q_OBJECT

private slots:
    void onlyWebAndMailLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://example.org/help" << true;
        QTest::newRow("mailto") << "mailto:?subject=a%20b&body=c" << true;
        QTest::newRow("http") << "http://example.org" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("shell-looking") << "sh -c 'rm -rf /'" << false;
        QTest::newRow("empty") << "" << false;
    }

    // Anything but https and mailto is refused before it reaches the desktop.
    void onlyWebAndMailLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        DesktopUrlLauncher launcher;
        const QUrl u(url);
        QCOMPARE(launcher.canLaunch(u), allowed);
        // launch is tried only on refused links, so the test never opens a browser or mail
        // program.
        if (!allowed)
            QVERIFY(!launcher.launch(u));
    }
};

QTEST_MAIN(DesktopUrlLauncherTest)
#include "desktop_url_launcher_test.moc"
