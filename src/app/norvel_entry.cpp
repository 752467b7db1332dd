#include "norvel_entry.h"

#include "app_initializer.h"
#include "config/share_providers.h"
#include "core/utils/platform_channels.h"
#include "core/utils/provider_container.h"
#include "presentation/shared/kit/dialog_share_sink.h"
#include "presentation/shared/notices/link_failure_notice.h"
#include "presentation/shared/shell/norvel_app.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

namespace norvel {

void runApp(QMainWindow *window, PlatformChannels &channels, EntryOptions options)
{
    Q_UNUSED(channels); // services reach the channels through the platform adapters built in config/
    // The container outlives every view: it goes when the window itself is destroyed, after its children.
    auto *container = new ProviderContainer();
    QObject::connect(window, &QObject::destroyed, [container] { delete container; });
    // Exports reach the user's other programs through a dialog of ours: a desktop has no share sheet.
    container->overrideWith(shareSinkProvider, [](ProviderContainer &c) {
        return std::make_shared<DialogShareSink>(c.read(clipboardProvider), c.read(urlLauncherProvider));
    });
    // A link that no program takes is told to the user, over whatever window is in front.
    container->read(urlLauncherProvider)
        .setFailureHandler([window = QPointer<QMainWindow>(window), container](const QUrl &url) {
            if (!window)
                return;
            QWidget *front = QApplication::activeWindow();
            LinkFailureNotice::show(front ? front : window.data(), url, container->read(clipboardProvider));
        });

    auto *splash = new SplashScreen(
        [container] { return AppInitializer::initializeApp(AppInitSteps::defaults(*container)); },
        [container](QWidget *parent) { return new NorvelApp(*container, parent); }, options.splash, window);
    window->setWindowTitle(QStringLiteral("Norvelo"));
    window->setCentralWidget(splash);
}

} // namespace norvel
