#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

// The program itself, started again on the same data folder: the later start brings the running window
// forward and ends, so two copies never rewrite one note file; a lock left by a copy that is gone never
// stops a start.
class InstanceGuardTest : public QObject
{
    Q_OBJECT

    struct Copy
    {
        QProcess process;
        QByteArray out;

        bool waitFor(const QByteArray &text)
        {
            QElapsedTimer t;
            t.start();
            while (!out.contains(text) && process.state() == QProcess::Running && t.elapsed() < 15000) {
                process.waitForReadyRead(100);
                out += process.readAll();
            }
            return out.contains(text);
        }
    };

    std::unique_ptr<QTemporaryDir> m_home;
    QProcessEnvironment m_env;

    QString lockPath() const { return m_home->filePath(QStringLiteral("support/norvel_data/norvel.lock")); }

    std::unique_ptr<Copy> start()
    {
        auto copy = std::make_unique<Copy>();
        copy->process.setProcessEnvironment(m_env);
        copy->process.setProcessChannelMode(QProcess::MergedChannels);
        copy->process.start(QStringLiteral(NORVEL_BINARY_DIR "/src/host/norvel"));
        copy->process.waitForStarted();
        return copy;
    }

    // Whether the lock file comes to name the copy's process.
    bool holdsLock(const Copy &copy) const
    {
        QElapsedTimer t;
        t.start();
        do {
            QFile lock(lockPath());
            if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == copy.process.processId())
                return true;
            QTest::qWait(50);
        } while (t.elapsed() < 15000);
        return false;
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("NORVEL_HOME_OVERRIDE"), m_home->path());
        m_env.insert(QStringLiteral("NORVEL_KEYCHAIN_SERVICE"),
                     QStringLiteral("norvel-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    }

    void laterStartShowsTheRunningCopy_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("no lock left") << QString();
        QTest::newRow("lock of a killed copy") << QStringLiteral("killed");
        QTest::newRow("its process number now another program's") << QStringLiteral("reused");
        QTest::newRow("cut off while written") << QStringLiteral("empty");
    }

    void laterStartShowsTheRunningCopy()
    {
        QFETCH(QString, left);
        QProcess other;
        if (!left.isEmpty()) {
            auto killed = start();
            QVERIFY(holdsLock(*killed));
            killed->process.kill();
            QVERIFY(killed->process.waitForFinished());
            QFile lock(lockPath());
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QByteArray text = lock.readAll();
            if (left == QLatin1String("reused")) {
                other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
                QVERIFY(other.waitForStarted());
                text = QByteArray::number(other.processId()) + text.mid(text.indexOf('\n'));
            } else if (left == QLatin1String("empty")) {
                text.clear();
            }
            QVERIFY(lock.resize(0));
            QCOMPARE(lock.write(text), text.size());
        }

        auto running = start();
        QVERIFY2(running->waitFor("[Init] Done!"), running->out.constData());

        auto later = start();
        QVERIFY2(later->process.waitForFinished(15000), "the later start kept running");
        QCOMPARE(later->process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->process.exitCode(), 0);
        QVERIFY2(running->waitFor("[Host] A later start asked for the window"), running->out.constData());
        QCOMPARE(running->process.state(), QProcess::Running);

        running->process.kill();
        running->process.waitForFinished();
        other.kill();
        other.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(InstanceGuardTest)
#include "instance_guard_test.moc"
