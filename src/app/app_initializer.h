#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace norvel {

class ProviderContainer;

using AppInitStep = std::function<QCoro::Task<void>()>;

// What start-up calls, in order; tests replace single steps with slow or failing ones.
struct AppInitSteps
{
    AppInitStep loadLocaleData;
    AppInitStep initializeBackend;
    AppInitStep documentStoreSettings;
    AppInitStep activateAppAttestation;
    AppInitStep telemetryInit;
    AppInitStep notifications;
    AppInitStep syncManager;
    AppInitStep usage;
    AppInitStep tutorial;
    AppInitStep temporaryFiles;

    static AppInitSteps defaults(ProviderContainer &container);
};

struct AppInitLimits
{
    int backendMs = 8000;
    int stepMs = 5000;
};

// The start-up routine that runs behind the splash. Every step that can fail or hang is guarded,
// limited, logged and skipped: nothing here can stop the program.
class AppInitializer
{
public:
    using Step = AppInitStep;
    using Steps = AppInitSteps;
    using Limits = AppInitLimits;

    // Completes normally in every case.
    [[nodiscard]] static QCoro::Task<void> initializeApp(AppInitSteps steps, AppInitLimits limits = AppInitLimits());

    // Waits for the step at most limitMs; a time-out or failure is logged and start-up goes on.
    [[nodiscard]] static QCoro::Task<void> safeInit(QString name, Step step, int limitMs = 5000);

    // "linux" or "macos": the platform named in the "app_start" event.
    static QString platformName();
};

} // namespace norvel
