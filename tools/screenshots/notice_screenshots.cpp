// Draws the admin notice banner with an info, a warning and a critical notice, and the notifications
// screen (with the notices, after one refused request at start, and offline from the start), in the light
// and the dark theme, from a local fake cloud.
// Usage: notice_screenshots <output folder> [width height]
#include "config/admin_notice_providers.h"
#include "core/theme/theme_controller.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "fake_cloud.h"
#include "memory_secure_store.h"
#include "notice_fixtures.h"
#include "presentation/shared/notices/admin_notice_banner.h"
#include "presentation/shared/notices/notifications_screen.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/page_navigator.h"
#include "sandbox_home.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace norvel;

namespace {

// Writes four notices into the fake cloud, each under its own key through put. Three are active,
// one per severity, and one is marked archived; main waits for exactly three banner entries while
// four are stored, so the archived one is expected to stay out of the banner.
void seed(test::FakeCloud &cloud)
{
    using test::NoticeFixtures::notice;
    using test::NoticeFixtures::put;
    QVariantMap info = notice(QStringLiteral("info"), QStringLiteral("New: export to DOCX"),
                              QStringLiteral("Share any note as a Word document from the export sheet."), 40 * 60);
    // The map that notice() returns is extended before put, so the info notice is the only one
    // stored with an action_url field.
    info.insert(QStringLiteral("action_url"), QStringLiteral("https://norvelo.app/news"));
    put(cloud, QStringLiteral("info"), info);
    put(cloud, QStringLiteral("warning"),
        notice(QStringLiteral("warning"), QStringLiteral("Scheduled maintenance on Saturday"),
               QStringLiteral("Cloud sync pauses from 02:00 to 04:00 UTC. Notes stay on this device meanwhile."),
               5 * 3600));
    put(cloud, QStringLiteral("critical"),
        notice(QStringLiteral("critical"), QStringLiteral("Update required for cloud AI"),
               QStringLiteral("Versions before 1.0 can no longer reach cloud AI. Please update to keep transcribing."),
               3 * 86400));
    QVariantMap archived = notice(QStringLiteral("info"), QStringLiteral("Welcome to Norvelo"),
                                  QStringLiteral("Thanks for trying the beta."), 6 * 86400);
    // The status field set here replaces whatever notice() put in the map, which is what marks
    // this fourth notice as archived.
    archived.insert(QStringLiteral("status"), QStringLiteral("archived"));
    put(cloud, QStringLiteral("archived"), archived);
}

} // namespace

// For each theme it builds a fresh sandbox home, fake cloud and in-memory store, so nothing
// carries over from the light pictures to the dark ones.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ShotOptions shots = shotOptions(argc, argv);
    const QString &out = shots.out;

    for (const bool dark : {false, true}) {
        // The temporary folder lives for one pass of the loop and is removed when the pass ends.
        QTemporaryDir home;
        useSandboxHome(home.path());
        test::FakeCloud cloud;
        // This must come after useSandboxHome, which points the notice poll at a closed local port
        // and reloads the deployment; done in the other order, the sandbox would undo it.
        cloud.pointDeploymentHere();
        seed(cloud);
        test::MemorySecureStoreGuard store;
        settlePreferences(store.store->entries);
        // The theme is set before showHomeShell, which takes the window palette from the current
        // theme.
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);

        ProviderContainer container;
        QMainWindow window;
        HomeShell *shell = showHomeShell(window, container, shots);
        // This waits up to 10 s. On a timeout it only warns, and the banner pictures are still
        // taken.
        if (!QTest::qWaitFor([&] { return shell->noticeBanner()->count() == 3; }, 10000))
            qWarning("the notices did not arrive");
        AdminNoticeBanner *banner = shell->noticeBanner();
        // The rotation is stopped so the banner does not move on to another notice during the
        // settle waits.
        banner->rotationTimer().stop();
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QStringList severities{QStringLiteral("info"), QStringLiteral("warning"), QStringLiteral("critical")};
        for (int i = 0; i < severities.size(); ++i) {
            banner->animateTo(i);
            // The timer is stopped again after each move, so the chosen notice stays in view
            // through the 900 ms wait; for i = 1 in dark the file is
            // notice_banner_warning_dark.png.
            banner->rotationTimer().stop();
            shootWindow(&window, out + QStringLiteral("/notice_banner_%1_%2.png").arg(severities[i], theme), 900);
        }
        shell->navigator()->push(new NotificationsScreen(container));
        shootWindow(&window, out + QStringLiteral("/notifications_%1.png").arg(theme), 900);

        // One refused request at start: the screen keeps loading (nothing said), and the early try shows
        // the list.
        cloud.addFault({.match = QStringLiteral("runQuery"), .status = 503});
        {
            // A new container, window and shell make the notifications screen start a fresh load,
            // and that load meets the 503 fault.
            ProviderContainer refused;
            QMainWindow refusedWindow;
            HomeShell *refusedShell = showHomeShell(refusedWindow, refused, shots);
            refusedShell->navigator()->push(new NotificationsScreen(refused));
            shootWindow(&refusedWindow, out + QStringLiteral("/notifications_refused_once_%1.png").arg(theme), 1500);
            // The second shot comes one retry-while-loading period after the first, to catch the
            // list brought in by the retry.
            shootWindow(&refusedWindow, out + QStringLiteral("/notifications_refused_once_later_%1.png").arg(theme),
                        PollingPolicy::defaultRetryWhileLoadingMs);
        }
        // The faults are cleared before the offline case, so that case fails only because the
        // cloud is refusing.
        cloud.clearFaults();

        // Offline from the start: once the polls have failed for a while, the screen says so instead of
        // loading.
        cloud.setRefusing(true);
        {
            ProviderContainer offline;
            QMainWindow offlineWindow;
            HomeShell *offlineShell = showHomeShell(offlineWindow, offline, shots);
            offlineShell->navigator()->push(new NotificationsScreen(offline));
            AdminNoticeHistory &history = offline.read(adminNoticeHistoryProvider);
            // This waits for the unreachable threshold plus 10 s of margin; on a timeout it warns
            // and still takes the picture.
            if (!QTest::qWaitFor([&] { return history.state().hasError(); },
                                 PollingPolicy::defaultUnreachableAfterMs + 10000))
                qWarning("the notifications did not say they could not be loaded");
            shootWindow(&offlineWindow, out + QStringLiteral("/notifications_unreachable_%1.png").arg(theme), 600);
        }
        cloud.setRefusing(false);
    }
    // The program returns 0 even when a wait above only warned.
    return 0;
}
