#include "core/utils/url_launcher.h"

#include <QDir>
#include <QStandardPaths>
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
        SystemUrlLauncher launcher(QStringList(QStandardPaths::findExecutable(QStringLiteral("true"))));
        QList<QUrl> failed;
        launcher.setFailureHandler([&](const QUrl &u) { failed << u; });
        QVERIFY(!launcher.openUrl(QUrl(url)));
        QVERIFY(failed.isEmpty());
    }

    void toldWhenNothingOpensIt_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("fails");
        QTest::newRow("no program for it") << QStandardPaths::findExecutable(QStringLiteral("false")) << true;
        QTest::newRow("no opener at all") << QStringLiteral("/nonexistent/xdg-open") << true;
        QTest::newRow("opened") << QStandardPaths::findExecutable(QStringLiteral("true")) << false;
    }

    // The desktop's opener answers later than the call returns: a failure it reports reaches the handler,
    // for web and mail addresses and local files alike.
    void toldWhenNothingOpensIt()
    {
        QFETCH(QString, opener);
        QFETCH(bool, fails);
        SystemUrlLauncher launcher{QStringList(opener)};
        QList<QUrl> failed;
        launcher.setFailureHandler([&](const QUrl &u) { failed << u; });
        const QList<QUrl> asked{QUrl(QStringLiteral("https://example.org/privacy")),
                                QUrl(QStringLiteral("mailto:help@example.org")),
                                QUrl::fromLocalFile(QStringLiteral("/tmp/q3.pdf"))};
        QVERIFY(launcher.openUrl(asked[0]));
        QVERIFY(launcher.openUrl(asked[1]));
        QVERIFY(launcher.openLocalFile(asked[2].toLocalFile()));
        if (fails) {
            QTRY_COMPARE(failed.size(), 3);
            QCOMPARE(QSet<QUrl>(failed.begin(), failed.end()), QSet<QUrl>(asked.begin(), asked.end()));
        } else {
            QTest::qWait(300);
            QVERIFY(failed.isEmpty());
        }
    }

    // A file name that looks like an option reaches the opener as an absolute path.
    void localFileGoesAsAnAbsolutePath()
    {
        const QString expected = QDir::current().absoluteFilePath(QStringLiteral("-n"));
        // The opener succeeds only when it is given exactly the expected path.
        SystemUrlLauncher launcher{QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                               QStringLiteral("[ \"$1\" = \"$2\" ]"), QStringLiteral("sh"), expected}};
        bool failed = false;
        launcher.setFailureHandler([&](const QUrl &) { failed = true; });
        QVERIFY(launcher.openLocalFile(QStringLiteral("-n")));
        QTest::qWait(500);
        QVERIFY(!failed);
    }
};

QTEST_MAIN(UrlLauncherTest)
#include "url_launcher_test.moc"
