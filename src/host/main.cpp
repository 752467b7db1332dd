#include "core/utils/platform_channels.h"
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
    return app.exec();
}
