// Shows the home shell with the real recorder and keychain, taps the microphone and records until it is
// killed; the home shell's crash test starts it as a separate process, like the program the user runs.
// Prints "STARTED <path>" once recording, or "FAILED <message>".
#include "config/audio_providers.h"
#include "config/recording_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "core/utils/provider_container.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/mic_button.h"
#include "presentation/shared/shell/home_shell.h"
#include "services/audio_service.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QTextStream>

using namespace norvel;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);

    ProviderContainer container;
    QMainWindow window;
    auto *shell = new HomeShell(container);
    window.setCentralWidget(shell);
    window.resize(430, 900);
    window.show();

    auto &mode = container.read(transcriptionModeProvider);
    auto &recording = container.read(recordingStateProvider);
    if (!QTest::qWaitFor([&] { return mode.isLoaded(); }, 10000)) {
        out << "FAILED the stored mode did not load" << Qt::endl;
        return 2;
    }
    MicButton *mic = shell->captureScreen()->micButton();
    QTest::mouseClick(mic, Qt::LeftButton, {}, mic->rect().center());
    (void)QTest::qWaitFor([&] { return recording.state().recording || recording.lastError().has_value(); }, 15000);
    if (!recording.state().recording) {
        out << "FAILED " << recording.lastError().value_or(QStringLiteral("no start")) << Qt::endl;
        return 2;
    }
    out << "STARTED " << container.read(audioServiceProvider).currentPath().value_or(QString()) << Qt::endl;
    return app.exec();
}
