// Draws the questions asked when another account signs in, over the home shell's More tab: the notes of
// another account not in the cloud (with a copy kept aside), and notes whose account is in doubt.
// Usage: account_question_screenshots <output folder> [width height]; NORVEL_SHOT_LANGUAGE picks the UI
// language, NORVEL_SHOT_THEME (light or dark) the theme.
// Files: <folder>/account_question_<change|claim>_<lang>_<theme>.png
#include "config/app_locale_provider.h"
#include "core/theme/theme_controller.h"
#include "core/utils/provider_container.h"
#include "memory_secure_store.h"
#include "presentation/account/account_screen.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "sandbox_home.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace norvel;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ShotOptions o = shotOptions(argc, argv);
    const QString lang = qEnvironmentVariable("NORVEL_SHOT_LANGUAGE", QStringLiteral("en"));
    const bool dark = qEnvironmentVariable("NORVEL_SHOT_THEME") == QLatin1String("dark");
    QTemporaryDir home;
    useSandboxHome(home.path());
    test::MemorySecureStoreGuard store;
    settlePreferences(store.store->entries);
    ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);

    ProviderContainer container;
    QMainWindow window;
    HomeShell *shell = showHomeShell(window, container, o);
    (void)QTest::qWaitFor([&] { return container.read(appLocaleProvider).state() == lang; }, 3000);
    shell->onTabSwitch(2);
    auto *screen = shell->findChild<AccountScreen *>();
    if (!screen) {
        qWarning("no account screen");
        return 1;
    }
    const QString suffix
        = QStringLiteral("_%1_%2.png").arg(lang, dark ? QStringLiteral("dark") : QStringLiteral("light"));
    const auto shootQuestion = [&](const QString &what, auto ask) {
        auto asking = ask();
        ThemedDialog *dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = window.findChild<ThemedDialog *>()) != nullptr; }, 3000);
        if (!dialog || !QTest::qWaitForWindowExposed(dialog))
            return;
        shootWithDialog(&window, dialog, o.out + QStringLiteral("/account_question_") + what + suffix);
        dialog->reject();
        QTest::qWait(100);
    };
    shootQuestion(QStringLiteral("change"), [&] {
        return screen->confirmAccountChange(
            {.notes = 2, .trashed = 1, .keptAside = true, .titles = {"Weekly sync", "Budget review", "Old plan"}});
    });
    shootQuestion(QStringLiteral("claim"),
                  [&] { return screen->claimNotes({.notes = 1, .titles = {"Quarterly planning"}}); });
    return 0;
}
