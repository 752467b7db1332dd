// Draws the More tab's account segment signed out and signed in, in the light and the dark theme, into
// PNG files. The account is one of a local fake cloud; nothing leaves the machine.
// Usage: more_tab_screenshots <output folder> [width height]
#include "cloud_account_fixture.h"
#include "config/monthly_usage_notifier.h"
#include "core/theme/theme_controller.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "presentation/shared/shell/home_shell.h"
#include "sandbox_home.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace norvel;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The shot options split into the output folder and the window's width and height.
    const auto [out, width, height] = shotOptions(argc, argv);

    // There are four passes, one for each theme and sign-in state. Each has its own home, store,
    // fake cloud and container, so the sign-in of one pass never reaches the next.
    for (const bool dark : {false, true}) {
        for (const bool signedIn : {false, true}) {
            QTemporaryDir home;
            useSandboxHome(home.path());
            test::MemorySecureStoreGuard store;
            settlePreferences(store.store->entries);
            test::CloudAccountFixture account;
            // The fake cloud gets one account, and the same e-mail and password are used for the
            // sign-in below.
            account.identity.addAccount(QStringLiteral("dana@example.com"), QStringLiteral("shots-Only-1"),
                                        QStringLiteral("uidDana"));
            ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);

            ProviderContainer container;
            // runTask drives the sign-in to its end before usage is recorded and the shell is
            // built, so the shell starts already signed in.
            if (signedIn)
                test::runTask(container.read(cloudAuthProvider)
                                  .signInWithEmail(QStringLiteral("dana@example.com"), QStringLiteral("shots-Only-1")));
            MonthlyUsageNotifier &usage = container.read(monthlyUsageProvider);
            // Twelve recordings are counted. i from 0 to 4 counts as local (five), and 5 to 11 as
            // ourGemini (seven).
            for (int i = 0; i < 12; ++i)
                test::runTask(usage.incrementRecording(i < 5 ? UsageSource::local : UsageSource::ourGemini));
            // Token counts are added for ourGemini only, so the local source shows recordings
            // without tokens.
            test::runTask(usage.addTokenUsage(UsageSource::ourGemini, 184500, 23150));

            QMainWindow window;
            // The window takes the palette of the theme set above directly.
            window.setPalette(ThemeController::instance().current().palette());
            auto *shell = new HomeShell(container);
            window.setCentralWidget(shell);
            window.resize(width, height);
            window.show();
            // Tab index 2 is the tab pictured here.
            shell->onTabSwitch(2);
            const QString name = QStringLiteral("/more_account_%1_%2.png")
                                     .arg(signedIn ? QStringLiteral("signed_in") : QStringLiteral("signed_out"),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            shootWindow(&window, out + name, 900);
        }
    }
    return 0;
}
