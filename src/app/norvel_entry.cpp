#include "norvel_entry.h"

#include "app_initializer.h"
#include "core/utils/platform_channels.h"
#include "core/utils/provider_container.h"
#include "presentation/shared/norvel_app.h"

#include <QMainWindow>

namespace norvel {

void runApp(QMainWindow *window, PlatformChannels &channels, EntryOptions options)
{
    Q_UNUSED(channels); // services reach the channels through PlatformChannels::instance()
    // The container outlives every view: it goes when the window itself is destroyed, after its children.
    auto *container = new ProviderContainer();
    QObject::connect(window, &QObject::destroyed, [container] { delete container; });

    auto *splash = new SplashScreen([] { return AppInitializer::initializeApp(); },
                                    [container](QWidget *parent) { return new NorvelApp(*container, parent); },
                                    options.splash, window);
    window->setWindowTitle(QStringLiteral("Norvelo"));
    window->setCentralWidget(splash);
}

} // namespace norvel
