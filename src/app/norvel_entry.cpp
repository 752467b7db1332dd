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
    // The container outlives every view: it goes with the window. `destroyed` comes before the window's
    // children go, so the views are deleted here first; otherwise a service torn down with work under
    // way (the recorder waits for its device) runs events into views that read the half-gone container.
    auto *container = new ProviderContainer();
    QObject::connect(window, &QObject::destroyed, [window, container] {
        while (QWidget *child = window->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
        delete container;
    });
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
