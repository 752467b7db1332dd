#include "norvel_entry.h"

#include "app_initializer.h"
#include "config/cloud_providers.h"
#include "config/share_providers.h"
#include "core/utils/platform_channels.h"
#include "core/utils/provider_container.h"
#include "presentation/shared/dialog_share_sink.h"
#include "presentation/shared/link_failure_notice.h"
#include "presentation/shared/norvel_app.h"
#include "services/app_version_service.h"
#include "services/telemetry_service.h"
#include "services/usage_service.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

namespace norvel {

void runApp(QMainWindow *window, PlatformChannels &channels, EntryOptions options)
{
    Q_UNUSED(channels); // services reach the channels through PlatformChannels::instance()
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

    // The process-wide services reach the cloud through the container's clients.
    CloudAuth &auth = container->read(cloudAuthProvider);
    DocumentStore &store = container->read(documentStoreProvider);
    UsageService::instance().setCloud(&auth, &store);
    AppVersionService::instance().setCloud(&auth, &store);
    TelemetryService::instance().setCloud(&auth, &container->read(fileStorageProvider));

    auto *splash = new SplashScreen(
        [container] { return AppInitializer::initializeApp(AppInitSteps::defaults(*container)); },
        [container](QWidget *parent) { return new NorvelApp(*container, parent); }, options.splash, window);
    window->setWindowTitle(QStringLiteral("Norvelo"));
    window->setCentralWidget(splash);
}

} // namespace norvel
