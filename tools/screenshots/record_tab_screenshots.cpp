// Draws the Record tab in every state (idle in the on-device and the cloud mode, recording with the
// auto-stop countdown, paused, and idle again while the last recording is processed), in the light and
// the dark theme, at 1024 x 700 and at the default window size, into PNG files. Each picture is checked:
// a control out of view is reported and fails the run.
// Usage: record_tab_screenshots <output folder>
#include "config/cloud_ai_consent_provider.h"
#include "config/recording_notifier.h"
#include "config/requested_tab_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "config/whisper_download_notifier.h"
#include "config/whisper_providers.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "memory_secure_store.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/window_state.h"
#include "sandbox_home.h"
#include "scripted_recorder.h"
#include "services/whisper_service.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace norvel;

namespace {

int g_failures = 0;

void shoot(QMainWindow &window, CaptureScreen *capture, const QString &file)
{
    shootWindow(&window, file, 700); // let the animations settle
    const QStringList outside = capture->controlsOutOfView();
    if (!outside.isEmpty()) {
        ++g_failures;
        qWarning().noquote() << "out of view in" << file << ":" << outside.join(QStringLiteral("; "));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ShotOptions shots = shotOptions(argc, argv);
    QTemporaryDir home;
    useSandboxHome(home.path());

    for (const QSize size : {QSize(1024, 700), WindowState::defaultSize}) {
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        for (const bool dark : {false, true}) {
            test::MemorySecureStoreGuard store;
            // No tour over the pictures; the cloud-AI suggestion shows, as it does for a new user.
            store.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
            store.store->entries.insert(PrefKeys::transcriptionMode, QStringLiteral("whisper"));
            ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
            // A new user has no speech model, and here it cannot be fetched: the banner offers Retry.
            QFile::remove(WhisperService::modelFilePath());

            ProviderContainer container;
            ScriptedRecorder *recorder = useScriptedRecorder(container);
            QMainWindow window;
            HomeShell *shell = showHomeShell(window, container, {shots.out, size.width(), size.height()});
            CaptureScreen *capture = shell->captureScreen();
            auto &download = container.read(whisperDownloadProvider);
            (void)QTest::qWaitFor([&] { return download.state().state == WhisperDownloadState::failed; }, 5000);
            const QString suffix = tag + (dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png"));
            const QString out = shots.out + QStringLiteral("/record_");
            shoot(window, capture, out + QStringLiteral("idle_whisper_") + suffix);

            // The cloud mode after the user declined cloud AI: the declined banner shows.
            auto declined = container.read(cloudAiConsentProvider).set(false);
            auto &mode = container.read(transcriptionModeProvider);
            auto setting = mode.set(TranscriptionMode::gemini);
            (void)QTest::qWaitFor([&] { return mode.state() == TranscriptionMode::gemini; }, 2000);
            shoot(window, capture, out + QStringLiteral("idle_cloud_") + suffix);
            auto back = mode.set(TranscriptionMode::whisper);
            (void)QTest::qWaitFor([&] { return mode.state() == TranscriptionMode::whisper; }, 2000);

            // Start, then move the clock on so the session has run for a while.
            capture->toggleRecording();
            auto &rec = container.read(recordingStateProvider);
            (void)QTest::qWaitFor([&] { return rec.state().recording; }, 5000);
            const qint64 start = Clock::nowUs();
            Clock::setOverride([start] { return start + 83'400'000LL; });
            rec.tick();
            recorder->speak(120);
            shoot(window, capture, out + QStringLiteral("recording_") + suffix);

            capture->toggleRecording();
            (void)QTest::qWaitFor([&] { return rec.state().paused; }, 5000);
            shoot(window, capture, out + QStringLiteral("paused_") + suffix);

            // End Session: the pending note is processed while the Record tab is idle again.
            capture->handleEndSession();
            (void)QTest::qWaitFor([&] { return !rec.state().recording; }, 5000);
            container.read(requestedTabProvider).request(0);
            shoot(window, capture, out + QStringLiteral("processing_") + suffix);
            Clock::reset();
        }
    }
    return g_failures == 0 ? 0 : 1;
}
