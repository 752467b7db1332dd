#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The program itself: with no D-Bus session at all (no keychain, no notification server) it still runs
// start-up behind the splash and hands over to the root, which falls back to its defaults.
class HostSmokeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithoutADBusSession()
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("NORVEL_HOME_OVERRIDE"), home.path());

        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(NORVEL_BINARY_DIR "/src/host/norvel"));
        QVERIFY(p.waitForStarted());
        QByteArray out;
        const auto seen = [&](const char *text) { return out.contains(text); };
        QElapsedTimer t;
        t.start();
        // The root reads the onboarding flag only once the splash has handed over.
        while (!seen("read(onboarding_seen_v2) failed") && t.elapsed() < 20000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            out += p.readAll();
        }
        const bool running = p.state() == QProcess::Running;
        p.kill();
        p.waitForFinished();
        QVERIFY2(running, out.constData());
        QVERIFY2(seen("[Init] NotificationService failed, continuing: "), out.constData());
        QVERIFY2(seen("[Init] Done!"), out.constData());
        QVERIFY2(seen("read(onboarding_seen_v2) failed"), out.constData());
        QVERIFY2(t.elapsed() >= 3000, "the splash stays at least 3 s");
    }
};

QTEST_GUILESS_MAIN(HostSmokeTest)
#include "host_smoke_test.moc"
