#include "core/utils/platform_channels.h"
#include "data/repositories/note_file_store.h"
#include "instance_guard.h"
#include "norvel_entry.h"
#include "presentation/shared/shell/window_state.h"
#include "services/audio_convert_channel.h"
#include "startup_probe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvel"));
    QApplication::setOrganizationName(QStringLiteral("Norvel"));
    QApplication::setQuitOnLastWindowClosed(true);

    // Declared before the window, so the lock goes only after the window and its saves are gone.
    norvel::InstanceGuard guard(norvel::NoteFileStore::defaultFolder());
    switch (guard.claim()) {
    case norvel::InstanceGuard::Outcome::run:
        break;
    case norvel::InstanceGuard::Outcome::shown:
        return 0;
    case norvel::InstanceGuard::Outcome::unanswered:
        return 1;
    }

    norvel::EntryOptions options;
    if (StartupProbe::requested()) {
        // Measured without the splash's minimum time and animations.
        options.splash = norvel::SplashOptions{0, 0, false};
        new StartupProbe(&app);
    }

    QMainWindow window;
    norvel::WindowState::keep(window);
    // Audio conversion is done here with the media module. Interruptions and the local model have no native
    // side on this host: nothing is registered for those channels, and callers fall back.
    norvel::AudioConvertChannel::registerOn(norvel::PlatformChannels::instance());
    norvel::runApp(&window, norvel::PlatformChannels::instance(), options);
    window.show();
    guard.listen([&window] {
        // Brought back from the task bar but left maximised or full-screen if it was.
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    return app.exec();
}
