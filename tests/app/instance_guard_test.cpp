#include "tmpfs_mount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

// The program itself, started again on the same data folder: the later start brings the running window
// forward and ends, so two copies never rewrite one note file; a lock left by a copy that is gone never
// stops a start, and a data disk too full for the lock lets no second copy in either.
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

    QString dataFolder() const { return m_home->filePath(QStringLiteral("support/norvel_data")); }
    QString lockPath() const { return dataFolder() + QStringLiteral("/norvel.lock"); }

    std::unique_ptr<Copy> start(const QProcessEnvironment &env)
    {
        auto copy = std::make_unique<Copy>();
        copy->process.setProcessEnvironment(env);
        copy->process.setProcessChannelMode(QProcess::MergedChannels);
        copy->process.start(QStringLiteral(NORVEL_BINARY_DIR "/src/host/norvel"));
        copy->process.waitForStarted();
        return copy;
    }
    std::unique_ptr<Copy> start() { return start(m_env); }

    // The data folder on a small disk.
    bool dataFolderOn(const norvel::test::TmpfsMount &disk) const
    {
        return QDir().mkpath(m_home->filePath(QStringLiteral("support"))) && QFile::link(disk.path(), dataFolder());
    }

    // The data folder on a small disk, filled up; returns the filler that frees it when removed.
    QString fullDataDisk(norvel::test::TmpfsMount &disk) const { return dataFolderOn(disk) ? disk.fill() : QString(); }

    // A copy that held the lock and was killed; `left` says what its lock file then holds.
    void leaveLockOfAGoneCopy(const QString &left, QProcess &other)
    {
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

    // The later start ends at once, having brought the running window forward.
    static void expectShown(Copy &later, Copy &running)
    {
        QVERIFY2(later.process.waitForFinished(15000), "the later start kept running");
        QCOMPARE(later.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.process.exitCode(), 0);
        QVERIFY2(running.waitFor("[Host] A later start asked for the window"), running.out.constData());
        QCOMPARE(running.process.state(), QProcess::Running);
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
            leaveLockOfAGoneCopy(left, other);
            if (QTest::currentTestFailed())
                return;
        }

        auto running = start();
        QVERIFY2(running->waitFor("[Init] Done!"), running->out.constData());

        auto later = start();
        expectShown(*later, *running);
        if (QTest::currentTestFailed())
            return;

        running->process.kill();
        running->process.waitForFinished();
        other.kill();
        other.waitForFinished();
    }

    void goneCopysLockOnADiskThatTakesNoLock_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("killed copy, full disk") << QStringLiteral("killed") << false;
        QTest::newRow("process number now another program's, full disk") << QStringLiteral("reused") << false;
        QTest::newRow("killed copy, read-only disk") << QStringLiteral("killed") << true;
    }

    // A copy is killed while it holds the lock, then the disk fills (or turns read-only): the next start
    // clears that lock without writing anything where it can, runs, and holds the lock once the disk allows.
    void goneCopysLockOnADiskThatTakesNoLock()
    {
        QFETCH(QString, left);
        QFETCH(bool, readOnly);
        norvel::test::TmpfsMount disk(256);
        NORVEL_REQUIRE_TMPFS(disk);
        QVERIFY(dataFolderOn(disk));
        QProcess other;
        leaveLockOfAGoneCopy(left, other);
        if (QTest::currentTestFailed())
            return;
        const auto onDisk = [&disk] { return QDir(disk.path()).entryList(QDir::Files | QDir::Hidden); };
        const QStringList before = onDisk();
        QString filler;
        if (readOnly)
            QVERIFY(disk.setReadOnly(true));
        else
            filler = disk.fill();

        auto running = start();
        QVERIFY2(running->waitFor("[Init] Done!"), running->out.constData());
        // A full disk has room for a lock again once the dead one is gone; no other file was left.
        QStringList after = onDisk();
        after.removeOne(QStringLiteral("filler"));
        QCOMPARE(after, before);
        if (readOnly)
            QVERIFY(disk.setReadOnly(false));
        else
            QVERIFY(QFile::remove(filler));
        QVERIFY(holdsLock(*running));

        running->process.kill();
        running->process.waitForFinished();
        other.kill();
        other.waitForFinished();
    }

    void fullDataDiskKeepsOneCopy_data()
    {
        QTest::addColumn<bool>("freedFirst");
        QTest::newRow("later start while the disk is full") << false;
        QTest::newRow("later start once there is space again") << true;
    }

    // The running copy cannot write the lock: a later start still finds it, and the running copy takes the
    // lock as soon as the disk has room for it.
    void fullDataDiskKeepsOneCopy()
    {
        QFETCH(bool, freedFirst);
        norvel::test::TmpfsMount disk(256);
        NORVEL_REQUIRE_TMPFS(disk);
        const QString filler = fullDataDisk(disk);
        QVERIFY(QFile::exists(filler));

        auto running = start();
        QVERIFY2(running->waitFor("running without the lock"), running->out.constData());
        if (freedFirst)
            QVERIFY(QFile::remove(filler));
        auto later = start();
        expectShown(*later, *running);
        if (QTest::currentTestFailed())
            return;
        if (!freedFirst)
            QVERIFY(QFile::remove(filler));
        QVERIFY(holdsLock(*running));
        QVERIFY2(running->waitFor("[Host] Took the lock"), running->out.constData());

        running->process.kill();
        running->process.waitForFinished();
    }

    // Copies that cannot reach each other (each with a runtime folder of its own) both start on the full
    // disk. Once there is space, one takes the lock and the other ends rather than save over its notes.
    void copiesOutOfReachLeaveOne()
    {
        norvel::test::TmpfsMount disk(256);
        NORVEL_REQUIRE_TMPFS(disk);
        const QString filler = fullDataDisk(disk);
        QVERIFY(QFile::exists(filler));
        QTemporaryDir elsewhere;
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), elsewhere.path());

        std::vector<std::unique_ptr<Copy>> copies;
        copies.push_back(start(m_env));
        copies.push_back(start(env));
        for (auto &copy : copies)
            QVERIFY2(copy->waitFor("running without the lock"), copy->out.constData());
        QVERIFY(QFile::remove(filler));

        const auto running = [&copies] {
            return std::count_if(copies.begin(), copies.end(),
                                 [](auto &copy) { return copy->process.state() == QProcess::Running; });
        };
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 15000);
        Copy &kept = *(copies[0]->process.state() == QProcess::Running ? copies[0] : copies[1]);
        Copy &ended = *(&kept == copies[0].get() ? copies[1] : copies[0]);
        ended.out += ended.process.readAll();
        QCOMPARE(ended.process.exitCode(), 1);
        QVERIFY2(ended.out.contains("this copy ends without saving"), ended.out.constData());
        QVERIFY(holdsLock(kept));
        QCOMPARE(kept.process.state(), QProcess::Running);

        kept.process.kill();
        kept.process.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(InstanceGuardTest)
#include "instance_guard_test.moc"
