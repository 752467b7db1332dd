/*
 * Tests AppInitializer::initializeApp with its start-up steps replaced by coroutines that finish,
 * hang, fail later or throw. Each misbehaving step must produce its own log lines while start-up
 * still reaches "Done!", and a timed-out step must not delay the next one. Data rows build the
 * expected log from shared blocks of lines, and stepNamed maps each row's key onto the
 * AppInitSteps member it replaces. A last test runs the real steps and reads the app_start
 * telemetry event back from disk.
 */
#include "app_initializer.h"
#include "config/app_service_providers.h"
#include "config/cloud_providers.h"
#include "coro_test.h"
#include "hang.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "services/telemetry_service.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Every step completes at once. A row then swaps in just one misbehaving step, and all others log
// their success.
AppInitSteps noopSteps()
{
    auto ok = []() -> QCoro::Task<void> { co_return; };
    AppInitSteps s;
    // The chained assignment copies the same lambda into all nine members.
    s.loadLocaleData = s.initializeBackend = s.documentStoreSettings = s.activateAppAttestation = s.telemetryInit
        = s.notifications = s.syncManager = s.usage = s.tutorial = ok;
    return s;
}

// A name matching no key, as in the all-succeed row, returns null, and nothing is replaced.
AppInitStep *stepNamed(AppInitSteps &s, const QString &name)
{
    if (name == "locale")
        return &s.loadLocaleData;
    if (name == "backend")
        return &s.initializeBackend;
    if (name == "store")
        return &s.documentStoreSettings;
    if (name == "appcheck")
        return &s.activateAppAttestation;
    if (name == "telemetry")
        return &s.telemetryInit;
    if (name == "notifications")
        return &s.notifications;
    if (name == "sync")
        return &s.syncManager;
    if (name == "usage")
        return &s.usage;
    if (name == "tutorial")
        return &s.tutorial;
    return nullptr;
}

// Limits far below the real ones, so hung steps time out quickly. The backend time-out line still
// reads "8s" under these limits, so that text does not follow them.
const AppInitLimits kShort{200, 100};

} // namespace

class AppInitializerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One step misbehaves; the log shows exactly what was skipped and start-up always reaches the end.
    void injectedStepsLogInOrder_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("expected");

        // Every row ends with these lines because start-up carries on past any failure.
        const QStringList services = {"[Init] NotificationService...", "[Init] SyncManager...",
                                      "[Init] UsageService...", "[Init] TutorialService...", "[Init] Done!"};
        // On success, store and app check add no lines of their own between the returned line and
        // telemetry.
        const QStringList blockOk = {"[Init] Firebase...", "[Init] Firebase initializeApp returned",
                                     "[Init] Telemetry...", "[Init] Telemetry done"};

        QTest::newRow("all succeed") << ""
                                     << "" << blockOk + services;
        // When the backend fails in any way, its time-out or failure line replaces everything
        // after "Firebase..." up to the services. So store, app check and telemetry do not run
        // after a failed backend.
        QTest::newRow("backend hangs") << "backend"
                                       << "hang"
                                       << QStringList{"[Init] Firebase...",
                                                      "[Init] Firebase.initializeApp TIMED OUT after 8s",
                                                      "[Init] Firebase.initializeApp failed: Firebase init timeout"}
                + services;
        QTest::newRow("backend fails") << "backend"
                                       << "fail"
                                       << QStringList{"[Init] Firebase...",
                                                      "[Init] Firebase.initializeApp failed: boom"}
                + services;
        // A throw is logged exactly like a failure reported later.
        QTest::newRow("backend throws at once")
            << "backend"
            << "throw" << QStringList{"[Init] Firebase...", "[Init] Firebase.initializeApp failed: boom"} + services;
        // Store and app-check problems are logged between the returned line and telemetry, which
        // still runs.
        QTest::newRow("store settings fail")
            << "store"
            << "fail"
            << QStringList{"[Init] Firebase...", "[Init] Firebase initializeApp returned",
                           "[Init] Firestore settings failed (already initialized?): boom", "[Init] Telemetry...",
                           "[Init] Telemetry done"}
                + services;
        QTest::newRow("store settings hang")
            << "store"
            << "hang"
            << QStringList{"[Init] Firebase...", "[Init] Firebase initializeApp returned",
                           "[Init] Firestore settings timed out, continuing...", "[Init] Telemetry...",
                           "[Init] Telemetry done"}
                + services;
        QTest::newRow("app check fails") << "appcheck"
                                         << "fail"
                                         << QStringList{"[Init] Firebase...", "[Init] Firebase initializeApp returned",
                                                        "[Init] App Check activation failed, continuing: boom",
                                                        "[Init] Telemetry...", "[Init] Telemetry done"}
                + services;
        QTest::newRow("app check hangs") << "appcheck"
                                         << "hang"
                                         << QStringList{"[Init] Firebase...", "[Init] Firebase initializeApp returned",
                                                        "[Init] App Check timed out, continuing...",
                                                        "[Init] Telemetry...", "[Init] Telemetry done"}
                + services;
        // Telemetry's failure or time-out line takes the place of "Telemetry done".
        QTest::newRow("telemetry fails") << "telemetry"
                                         << "fail"
                                         << QStringList{"[Init] Firebase...", "[Init] Firebase initializeApp returned",
                                                        "[Init] Telemetry...",
                                                        "[Init] Telemetry init failed (continuing): boom"}
                + services;
        QTest::newRow("telemetry hangs") << "telemetry"
                                         << "hang"
                                         << QStringList{"[Init] Firebase...", "[Init] Firebase initializeApp returned",
                                                        "[Init] Telemetry...",
                                                        "[Init] Telemetry timed out, continuing..."}
                + services;
        // Locale data runs before the backend block, so its warning comes first.
        QTest::newRow("locale data fails")
            << "locale"
            << "throw" << QStringList{"[Init] DateFormatting failed, continuing: boom"} + blockOk + services;
        QTest::newRow("locale data hangs")
            << "locale"
            << "hang" << QStringList{"[Init] DateFormatting timed out, continuing..."} + blockOk + services;

        // Generated rows put each service's warning right after its own start line. For
        // SyncManager, indexOf finds "[Init] SyncManager..." at 5 in the nine-line list, so the
        // warning goes in at 6.
        const QList<QPair<QString, QString>> serviceSteps = {{"notifications", "NotificationService"},
                                                             {"sync", "SyncManager"},
                                                             {"usage", "UsageService"},
                                                             {"tutorial", "TutorialService"}};
        for (const auto &[key, name] : serviceSteps) {
            // A hang logs a time-out line, while fail and throw share the same failure line.
            for (const QString mode : {"hang", "fail", "throw"}) {
                QStringList expected = blockOk + services;
                const int at = expected.indexOf("[Init] " + name + "...") + 1;
                expected.insert(at,
                                mode == "hang" ? "[Init] " + name + " timed out, continuing..."
                                               : "[Init] " + name + " failed, continuing: boom");
                // Row names such as "SyncManager hang" are built at run time; newRow takes a C
                // string, hence qPrintable.
                QTest::newRow(qPrintable(name + " " + mode)) << key << mode << expected;
            }
        }
    }
    void injectedStepsLogInOrder()
    {
        QFETCH(QString, step);
        QFETCH(QString, mode);
        QFETCH(QStringList, expected);

        AppInitSteps steps = noopSteps();
        // A null result leaves every step as the no-op.
        if (AppInitStep *s = stepNamed(steps, step)) {
            if (mode == "hang")
                *s = [] { return hangForever(); };
            else if (mode == "fail")
                *s = [] { return failLater("boom"); };
            else
                *s = []() -> QCoro::Task<void> { throw std::runtime_error("boom"); };
        }
        // Capture starts right before initializeApp, so the whole log is compared line by line, in
        // order.
        LogCapture log;
        // The 5000 bounds the wait, so a step that never timed out would end the test rather than
        // hang it.
        runTask(AppInitializer::initializeApp(steps, kShort), 5000);
        QCOMPARE(log.lines(), expected);
    }

    // After a time-out the next step starts at once, not after the hung step.
    void stepsAfterATimeOutRunRightAway()
    {
        AppInitSteps steps = noopSteps();
        // Usage is followed by the tutorial step and "Done!", so both must run despite the hang.
        steps.usage = [] { return hangForever(); };
        QElapsedTimer t;
        t.start();
        runTask(AppInitializer::initializeApp(steps, kShort), 5000);
        // The 1000 ms bound is well above kShort's limits but far below a hang. The elapsed time
        // goes into the failure message.
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    }

    // The real steps on this machine: the backend comes up and the "app_start" event names this platform.
    void realStepsWriteAppStart()
    {
        QTemporaryDir home;
        // A fresh home gives an empty log directory, so exactly one log file is expected
        // afterwards.
        qputenv("NORVEL_HOME_OVERRIDE", home.path().toUtf8());
        MemorySecureStoreGuard store;
        ProviderContainer c;

        LogCapture log;
        // The real steps run with default limits, so they get a longer 15000 wait.
        runTask(AppInitializer::initializeApp(AppInitSteps::defaults(c)), 15000);
        QVERIFY(log.contains("[Init] Firebase initializeApp returned"));
        QCOMPARE(log.lines().last(), QStringLiteral("[Init] Done!"));
        QVERIFY(c.read(cloudBackendProvider).isInitialized());
        QVERIFY(c.read(cloudBackendProvider).documentStoreSettings().persistenceEnabled);

        const QDir logs(c.read(telemetryServiceProvider).logDir());
        const QStringList files = logs.entryList({"norvel-*.log"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile f(logs.filePath(files.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The first line of the log file is parsed as one JSON event.
        const QJsonObject line = QJsonDocument::fromJson(f.readLine()).object();
        QCOMPARE(line.value("ev").toString(), QStringLiteral("app_start"));
        const QJsonObject ctx = line.value("ctx").toObject();
        QCOMPARE(ctx.value("platform").toString(), QStringLiteral("linux"));
        QCOMPARE(ctx.value("locale").toString(), QLocale::system().name());
        // Defaulting to true makes a missing "debug" key fail the check instead of passing as
        // false.
        QCOMPARE(ctx.value("debug").toBool(true), false);

        qunsetenv("NORVEL_HOME_OVERRIDE");
    }
};

// A GUI-less main is used, since these tests create no widgets.
QTEST_GUILESS_MAIN(AppInitializerTest)
#include "app_initializer_test.moc"
