// Draws the Record tab idle, recording and paused, in the light and the dark theme, into PNG files.
// Usage: record_tab_screenshots <output folder> [width height]
#include "config/recording_notifier.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "memory_secure_store.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/shared/home_shell.h"
#include "sandbox_home.h"
#include "scripted_recorder.h"
#include "services/audio_service.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace norvel;

namespace {

void shoot(QWidget *window, const QString &file)
{
    shootWindow(window, file, 700); // let the animations settle
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ShotArgs args = shotArgs(argc, argv);
    const QString &out = args.out;
    const int width = args.width, height = args.height;
    QTemporaryDir home;
    useSandboxHome(home.path());

    for (const bool dark : {false, true}) {
        test::MemorySecureStoreGuard store;
        // No tour over the pictures, and a settled mode.
        store.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        store.store->entries.insert(PrefKeys::cloudAiNudgeDismissed, QStringLiteral("true"));
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);

        ProviderContainer container;
        ScriptedRecorder *recorder = useScriptedRecorder(container);

        QMainWindow window;
        auto *shell = showHomeShell(window, container, width, height);
        QTest::qWait(300);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        shoot(&window, out + QStringLiteral("/record_idle_%1.png").arg(theme));

        // Start, then move the clock on so the session has run for a while.
        CaptureScreen *capture = shell->captureScreen();
        capture->toggleRecording();
        auto &rec = container.read(recordingStateProvider);
        (void)QTest::qWaitFor([&] { return rec.state().recording; }, 5000);
        const qint64 start = Clock::nowUs();
        Clock::setOverride([start] { return start + 83'400'000LL; });
        rec.tick();
        recorder->speak(120);
        shoot(&window, out + QStringLiteral("/record_recording_%1.png").arg(theme));

        capture->toggleRecording();
        (void)QTest::qWaitFor([&] { return rec.state().paused; }, 5000);
        shoot(&window, out + QStringLiteral("/record_paused_%1.png").arg(theme));

        capture->cancelRecording();
        (void)QTest::qWaitFor([&] { return !rec.state().recording; }, 5000);
        Clock::reset();
    }
    return 0;
}
