/*
 * Builds the real start-up steps from the provider container and runs them behind the splash in a
 * fixed order, each under a time limit, so a hang or a throw only becomes a log line.
 * initializeApp loads locale data first, then runs the backend block: initializeBackend has its
 * own limit (backendMs), and only if it returns in time do the document store settings, app
 * attestation and telemetry run. Those three are guarded one by one, so only a backend time-out or
 * throw skips the rest of the block. Notifications, sync, usage, tutorial and temporary-file
 * clean-up follow whatever the block did.
 */
#include "app_initializer.h"

#include "config/app_service_providers.h"
#include "config/cloud_providers.h"
#include "config/sync_manager.h"
#include "core/utils/log.h"
#include "core/utils/unawaited.h"
#include "core/utils/with_timeout.h"
#include "services/audio_service.h"
#include "services/notification_service.h"
#include "services/telemetry_service.h"
#include "services/tutorial_service.h"
#include "services/usage_service.h"

#include <QCoro/QCoroFuture>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>
#include <unicode/uclean.h>
#include <unicode/utypes.h>

namespace norvel {

namespace {

// Thrown inside the backend block when initializeBackend misses backendMs. It jumps past the
// settings, attestation and telemetry steps to the block's own catch, which logs it.
class TimeoutException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raised by the default locale step when ICU reports a failure; safeInit turns it into a "failed,
// continuing" line.
class LocaleDataException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Rethrows the captured exception to read its message; anything not derived from std::exception
// becomes "unknown error".
QString errorText(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Runs one step under a limit; a time-out logs "[Init] <name> timed out, continuing..." and a failure logs
// failurePrefix followed by the error.
[[nodiscard]] QCoro::Task<void> guarded(QString name, AppInitStep step, int limitMs, QString failurePrefix)
{
    std::exception_ptr error;
    // catch (...) takes every exception, so a failing step never leaves guarded and start-up
    // always moves on to the next step.
    try {
        const bool finished = co_await withTimeout(step(), limitMs);
        // False means the limit passed first; guarded then returns normally, just as it does after
        // a failure.
        if (!finished)
            logLine(QStringLiteral("[Init] ") + name + QStringLiteral(" timed out, continuing..."));
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        logLine(failurePrefix + errorText(error));
}

// Both calls are left unawaited, so the upload and the app_start event never hold start-up. The
// debug flag is fixed at compile time.
void startTelemetry(TelemetryService &telemetry)
{
    unawaited(telemetry.uploadPending());
    QVariantMap ctx;
    ctx.insert(QStringLiteral("platform"), AppInitializer::platformName());
    ctx.insert(QStringLiteral("locale"), QLocale::system().name());
#ifdef QT_DEBUG
    ctx.insert(QStringLiteral("debug"), true);
#else
    ctx.insert(QStringLiteral("debug"), false);
#endif
    unawaited(telemetry.event(QStringLiteral("app_start"), ctx));
}

// Runs on after a time-out, so it keeps its own copies of the steps.
[[nodiscard]] QCoro::Task<void> telemetryStep(AppInitStep init, std::function<void()> started)
{
    // started runs only after init completes without throwing; a throw from init leaves
    // telemetryStep, and guarded logs it with the telemetry prefix.
    logLine(QStringLiteral("[Init] Telemetry..."));
    co_await init();
    logLine(QStringLiteral("[Init] Telemetry done"));
    // An empty std::function is skipped, so steps built without telemetryStarted still run.
    if (started)
        started();
}

} // namespace

// Chosen at compile time from the Qt OS macros.
QString AppInitializer::platformName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

AppInitSteps AppInitSteps::defaults(ProviderContainer &container)
{
    TelemetryService *telemetry = &container.read(telemetryServiceProvider);
    // The container lives as long as the program, so the steps may keep these references.
    CloudBackend *backend = &container.read(cloudBackendProvider);
    CloudAuth *auth = &container.read(cloudAuthProvider);
    AppInitSteps s;
    // Runs synchronously on the calling thread: the coroutine has no suspension point before
    // co_return.
    s.loadLocaleData = []() -> QCoro::Task<void> {
        // Loads the ICU data that date formatting in every locale needs.
        UErrorCode status = U_ZERO_ERROR;
        u_init(&status);
        if (U_FAILURE(status))
            throw LocaleDataException(std::string("ICU data unavailable: ") + u_errorName(status));
        co_return;
    };
    s.initializeBackend = [backend, auth]() -> QCoro::Task<void> {
        // Both calls share one step, so the backendMs limit covers initializing the backend and
        // restoring the session together.
        co_await backend->initializeApp(BackendOptions::fromDeployment());
        // The auth service comes back with the stored session, before anything asks for the user.
        co_await auth->restoreSession();
    };
    s.documentStoreSettings = [backend]() -> QCoro::Task<void> {
        backend->setDocumentStoreSettings({/*persistenceEnabled*/ true, /*unlimitedCache*/ true});
        co_return;
    };
    s.activateAppAttestation = [backend]() -> QCoro::Task<void> { co_await backend->activateAppAttestation(); };
    // Kept apart from telemetryStarted so initializeApp can run the start callback only once init
    // has succeeded.
    s.telemetryInit = [telemetry] { return telemetry->init(); };
    s.telemetryStarted = [telemetry] { startTelemetry(*telemetry); };
    NotificationService *notifications = &container.read(notificationServiceProvider);
    s.notifications = [notifications] { return notifications->initialize(); };
    s.syncManager = []() -> QCoro::Task<void> { co_await SyncManager::initialize(); };
    UsageService *usage = &container.read(usageServiceProvider);
    s.usage = [usage] { return usage->load(); };
    TutorialService *tutorial = &container.read(tutorialServiceProvider);
    s.tutorial = [tutorial] { return tutorial->load(); };
    s.temporaryFiles = []() -> QCoro::Task<void> {
        // Chunks and trimmed copies a crash left behind are whole copies of a meeting's audio.
        co_await QtConcurrent::run([] { AudioService::removeStaleTemporaryFiles(); });
    };
    return s;
}

QCoro::Task<void> AppInitializer::safeInit(QString name, Step step, int limitMs)
{
    co_await guarded(name, std::move(step), limitMs,
                     QStringLiteral("[Init] ") + name + QStringLiteral(" failed, continuing: "));
}

QCoro::Task<void> AppInitializer::initializeApp(Steps steps, Limits limits)
{
    // Guarded too: if the locale data ever failed, the rest of start-up (and the splash) must still go on.
    co_await safeInit(QStringLiteral("DateFormatting"), steps.loadLocaleData, limits.stepMs);

    logLine(QStringLiteral("[Init] Firebase..."));
    std::exception_ptr blockError;
    try {
        // Example with the default limits: if initializeBackend takes 9 s, withTimeout gives false
        // after 8000 ms. The throw skips the next three steps, the catch logs
        // "Firebase.initializeApp failed: Firebase init timeout", and notifications run next.
        const bool inTime = co_await withTimeout(steps.initializeBackend(), limits.backendMs);
        if (!inTime) {
            logLine(QStringLiteral("[Init] Firebase.initializeApp TIMED OUT after 8s"));
            throw TimeoutException("Firebase init timeout");
        }
        logLine(QStringLiteral("[Init] Firebase initializeApp returned"));

        co_await guarded(QStringLiteral("Firestore settings"), steps.documentStoreSettings, limits.stepMs,
                         QStringLiteral("[Init] Firestore settings failed (already initialized?): "));
        co_await guarded(QStringLiteral("App Check"), steps.activateAppAttestation, limits.stepMs,
                         QStringLiteral("[Init] App Check activation failed, continuing: "));

        // Copied into the lambda's captures so that the lambda, and the task it makes, own their
        // steps rather than referring into steps.
        Step telemetryInit = steps.telemetryInit;
        std::function<void()> telemetryStarted = steps.telemetryStarted;
        co_await guarded(
            QStringLiteral("Telemetry"),
            [telemetryInit, telemetryStarted] { return telemetryStep(telemetryInit, telemetryStarted); }, limits.stepMs,
            QStringLiteral("[Init] Telemetry init failed (continuing): "));
    } catch (...) {
        blockError = std::current_exception();
    }
    // Only a backend time-out or a throw from initializeBackend gets here; the three steps after
    // it are guarded and never throw out.
    if (blockError)
        logLine(QStringLiteral("[Init] Firebase.initializeApp failed: ") + errorText(blockError));

    logLine(QStringLiteral("[Init] NotificationService..."));
    co_await safeInit(QStringLiteral("NotificationService"), steps.notifications, limits.stepMs);
    logLine(QStringLiteral("[Init] SyncManager..."));
    co_await safeInit(QStringLiteral("SyncManager"), steps.syncManager, limits.stepMs);
    logLine(QStringLiteral("[Init] UsageService..."));
    co_await safeInit(QStringLiteral("UsageService"), steps.usage, limits.stepMs);
    logLine(QStringLiteral("[Init] TutorialService..."));
    co_await safeInit(QStringLiteral("TutorialService"), steps.tutorial, limits.stepMs);
    // An unset temporaryFiles skips the clean-up without logging a failure.
    if (steps.temporaryFiles)
        co_await safeInit(QStringLiteral("TemporaryFiles"), steps.temporaryFiles, limits.stepMs);
    logLine(QStringLiteral("[Init] Done!"));
}

} // namespace norvel
