/*
 * Runs a separate helper program in a chosen mode, with a temporary home folder, and inspects the
 * crash folder it leaves behind. Each crashing mode must end in a crash and leave one report that
 * names the reason, the user, the logged lines and a backtrace. A clean run must leave the folder
 * empty.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each case starts a program that crashes on purpose and reads the report it left.
class CrashReporterTest : public QObject
{
    Q_OBJECT

    static QString helper() { return QStringLiteral(NORVEL_BINARY_DIR "/tests/crash_helper"); }

    // Runs the helper; returns the names in its crash folder.
    static QStringList run(const QString &mode, const QString &home, int *exitCode = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The override places the helper's data under the temporary home, which is where the crash
        // folder below is read.
        env.insert(QStringLiteral("NORVEL_HOME_OVERRIDE"), home);
        p.setProcessEnvironment(env);
        p.start(helper(), {mode});
        p.waitForFinished(60000);
        // A crash is reported as -1, kept apart from any exit code the helper returns normally.
        if (exitCode)
            *exitCode = p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
        // Hidden files are listed too, so a stray hidden file changes the count instead of going
        // unseen.
        return QDir(home + QStringLiteral("/support/norvel_data/crashes"))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QFile::exists(helper()), "build the crash_helper tool first"); }

    void crashLeavesAReport_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("detail");
        QTest::newRow("SIGSEGV") << "segv"
                                 << "reason: fatal signal SIGSEGV (11)"
                                 << "";
        QTest::newRow("uncaught exception") << "exception"
                                            << "reason: uncaught exception"
                                            << "detail: thrown from an event handler";
        QTest::newRow("qFatal") << "fatal"
                                << "reason: fatal error"
                                << "detail: fatal on purpose";
    }
    void crashLeavesAReport()
    {
        QFETCH(QString, mode);
        QFETCH(QString, reason);
        QFETCH(QString, detail);
        QTemporaryDir home;
        int code = 0;
        const QStringList files = run(mode, home.path(), &code);
        QCOMPARE(code, -1);
        // Exactly one file: one report for the one crash, with nothing else beside it.
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().startsWith("crash-"));
        QFile f(home.path() + "/support/norvel_data/crashes/" + files.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(f.readAll());
        QVERIFY2(report.contains(reason), qPrintable(report));
        QVERIFY2(detail.isEmpty() || report.contains(detail), qPrintable(report));
        QVERIFY(report.contains("\nuser: uid-crash\n"));
        // The helper logs these lines, each naming the mode, before it crashes, and the report
        // must carry them.
        QVERIFY(report.contains("[Test] about to " + mode));
        QVERIFY(report.contains("before_crash {mode: " + mode + "}"));
        // section with index 1 keeps everything after the first backtrace marker; without the
        // marker it is empty and the checks below fail.
        const QString trace = report.section("backtrace:\n", 1);
        QVERIFY2(trace.count('\n') >= 3, qPrintable(report)); // frames, one a line
        QVERIFY(trace.contains("crash_helper"));
    }

    void cleanRunLeavesNothing()
    {
        QTemporaryDir home;
        // Starts at -2, so passing shows the helper really ran and exited with 0.
        int code = -2;
        QCOMPARE(run("clean", home.path(), &code), QStringList());
        QCOMPARE(code, 0);
    }
};

QTEST_GUILESS_MAIN(CrashReporterTest)
#include "crash_reporter_test.moc"
