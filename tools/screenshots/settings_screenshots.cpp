// Draws the settings tab, the AI key dialog and the help and FAQ sheet in the light and the dark theme
// into PNG files. Usage: settings_screenshots <output folder> [width height]
#include "config/gemini_api_key_notifier.h"
#include "core/theme/theme_controller.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "memory_secure_store.h"
#include "presentation/account/api_key_dialog.h"
#include "presentation/account/faq_item.h"
#include "presentation/account/help_faq_sheet.h"
#include "presentation/account/settings_tab.h"
#include "presentation/account/settings_tile.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "sandbox_home.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace norvel;

// Reads its own arguments with the same defaults as shotOptions, making the output folder first.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    // A size is used only when both width and height are given; a lone width is ignored.
    const int width = argc > 3 ? QString::fromLocal8Bit(argv[2]).toInt() : 430;
    const int height = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 932;
    QDir().mkpath(out);

    for (const bool dark : {false, true}) {
        QTemporaryDir home;
        useSandboxHome(home.path());
        test::MemorySecureStoreGuard store;
        settlePreferences(store.store->entries);
        // These values go into the in-memory store before the container and tab are built, so the
        // rows show them.
        store.store->entries.insert(PrefKeys::summaryLanguage, QStringLiteral("German"));
        store.store->entries.insert(PrefKeys::cloudAiConsent, QStringLiteral("true"));
        store.store->entries.insert(PrefKeys::autoStopSeconds, QStringLiteral("3600"));
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");

        ProviderContainer container;
        QMainWindow window;
        // There is no home shell here, so the palette is set by hand and the tab sits in a
        // resizable frameless scroll area.
        window.setPalette(ThemeController::instance().current().palette());
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *tab = new SettingsTab(container);
        scroll->setWidget(tab);
        window.setCentralWidget(scroll);
        window.resize(width, height);
        window.show();
        shootWindow(&window, out + QStringLiteral("/settings_tab_%1.png").arg(theme), 600);

        tab->row(QStringLiteral("apiKeyRow"))->click();
        QTest::qWait(200);
        // If no dialog appeared within the 200 ms wait, this picture is skipped without a warning.
        if (auto *dialog = window.findChild<ApiKeyDialog *>()) {
            // Example text is typed in so the dialog is not drawn with an empty field.
            dialog->field()->setText(QStringLiteral("AIzaExampleOnly"));
            shootWithDialog(&window, dialog, out + QStringLiteral("/settings_api_key_dialog_%1.png").arg(theme));
            dialog->reject();
        }
        QTest::qWait(200);

        tab->row(QStringLiteral("helpFaqRow"))->click();
        QTest::qWait(200);
        if (auto *faq = window.findChild<HelpFaqSheet *>()) {
            // The first FAQ item is expanded so the picture shows an answer.
            faq->items().first()->toggle();
            shootWindow(&window, out + QStringLiteral("/settings_faq_%1.png").arg(theme), 900);
            // The sheet is closed only when BottomSheet::of finds one; the wait after it lets the
            // close finish before the next theme.
            if (auto *sheet = BottomSheet::of(faq))
                sheet->close();
        }
        QTest::qWait(400);
    }
    return 0;
}
