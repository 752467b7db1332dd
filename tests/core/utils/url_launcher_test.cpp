#include "core/utils/url_launcher.h"

#include <QtTest>

using namespace norvel;

class UrlLauncherTest : public QObject
{
    Q_OBJECT

private slots:
    void refusesAllButWebAndMail_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("http") << "http://example.org";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("shell-looking") << "sh -c 'rm -rf /'";
        QTest::newRow("empty") << "";
    }

    // Anything but https and mailto is refused before it reaches the desktop.
    void refusesAllButWebAndMail()
    {
        QFETCH(QString, url);
        SystemUrlLauncher launcher;
        QVERIFY(!launcher.openUrl(QUrl(url)));
    }
};

QTEST_MAIN(UrlLauncherTest)
#include "url_launcher_test.moc"
