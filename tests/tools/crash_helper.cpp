// Crashes on purpose after telemetry has switched crash reporting on, for the crash report tests.
// crash_helper <segv|exception|fatal|clean>; NORVEL_HOME_OVERRIDE says where the reports go.
#include "config/app_service_providers.h"
#include "core/utils/log.h"
#include "coro_test.h"

#include <QCoreApplication>
#include <QTimer>

#include <stdexcept>

using namespace norvel;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    ProviderContainer container;
    TelemetryService &telemetry = container.read(telemetryServiceProvider);
    test::runTask(telemetry.init());
    test::runTask(telemetry.bindUid(QStringLiteral("uid-crash")));
    logLine(QStringLiteral("[Test] about to ") + mode);
    test::runTask(telemetry.event(QStringLiteral("before_crash"), {{"mode", mode}}));

    if (mode == QLatin1String("segv")) {
        // An address known only at run time, so the compiler cannot turn the write into a trap.
        volatile int *nowhere = reinterpret_cast<int *>(qintptr(qEnvironmentVariableIntValue("NORVEL_NO_SUCH_VAR")));
        *nowhere = 1;
    } else if (mode == QLatin1String("exception")) {
        // Thrown from an event handler: it leaves the event loop uncaught.
        QTimer::singleShot(0, [] { throw std::runtime_error("thrown from an event handler"); });
        return app.exec();
    } else if (mode == QLatin1String("fatal")) {
        qFatal("fatal on purpose");
    }
    return 0;
}
