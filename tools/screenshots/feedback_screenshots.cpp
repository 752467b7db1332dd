// Draws the feedback bubble over the Record tab (asking for feedback), the feedback sheet with a
// rating and tags chosen, and the quick-actions sheet, in the light and the dark theme.
// Usage: feedback_screenshots <output folder> [width height]
#include "config/note_providers.h"
#include "core/theme/theme_controller.h"
#include "core/utils/date_time.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "memory_secure_store.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/notices/feedback_bubble.h"
#include "presentation/shared/notices/feedback_sheet.h"
#include "presentation/shared/shell/home_shell.h"
#include "sandbox_home.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace norvel;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ShotOptions shots = shotOptions(argc, argv);
    const QString &out = shots.out;

    // Each theme gets a pass of its own with a fresh home folder, store, container and window, so
    // nothing from the light pass carries into the dark one. The file names end in _light or
    // _dark.
    for (const bool dark : {false, true}) {
        QTemporaryDir home;
        useSandboxHome(home.path());
        {
            // The repository lives only in this block, so the note "n1" is written before the
            // container below reads the notes.
            MeetingNoteRepository seed;
            seed.upsert(MeetingNote(
                {.id = "n1", .transcript = "t", .title = "Weekly product sync", .createdDate = DateTime::nowLocal()}));
        } // written when it goes
        // The preferences go into the in-memory store before the container and shell are built, so
        // they are in place when those read them.
        test::MemorySecureStoreGuard store;
        store.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        store.store->entries.insert(PrefKeys::cloudAiNudgeDismissed, QStringLiteral("true"));
        // Eligible for two hours: past the first delay of every preset.
        const DateTime eligible = DateTime::fromEpochUs(DateTime::nowLocal().toEpochUs() - 2 * 3600LL * 1000000, false);
        // 2 * 3600LL * 1000000 is 7,200,000,000 µs, which is two hours. The LL makes the product
        // 64-bit, since the value would not fit in an int.
        store.store->entries.insert(PrefKeys::feedbackFirstEligibleAt, eligible.toIsoString());
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");

        ProviderContainer container;
        QMainWindow window;
        auto *shell = showHomeShell(window, container, shots);
        FeedbackBubble *bubble = shell->feedbackBubble();
        // Polls every 100 ms, up to 50 times (about five seconds), until the bubble is in feedback
        // mode. If it never gets there, the shot is taken anyway.
        for (int i = 0; i < 50 && bubble->mode() != FeedbackBubble::Mode::feedback; ++i)
            QTest::qWait(100);
        shootWindow(&window, out + QStringLiteral("/feedback_bubble_%1.png").arg(theme), 900);

        // The returned value is kept in a local so it lives until the end of the pass.
        auto feedback = FeedbackBubble::openFeedbackSheet(bubble);
        QTest::qWait(100);
        // If no feedback sheet is found, the clicks are skipped and the picture shows whatever the
        // window holds.
        if (auto *sheet = window.findChild<FeedbackSheet *>()) {
            // One rating and two tags are chosen, so the sheet is pictured with both kinds of
            // selection.
            sheet->ratingButton(FeedbackRating::lovingIt)->click();
            sheet->tagButton(QStringLiteral("fast"))->click();
            sheet->tagButton(QStringLiteral("accurate"))->click();
        }
        shootWindow(&window, out + QStringLiteral("/feedback_sheet_%1.png").arg(theme), 600);
        // Dismissing the sheet and waiting 200 ms clears the window before the quick-actions sheet
        // opens.
        window.findChild<BottomSheet *>()->dismiss();
        QTest::qWait(200);

        auto quick = FeedbackBubble::openQuickActionsSheet(bubble);
        shootWindow(&window, out + QStringLiteral("/feedback_quick_actions_%1.png").arg(theme), 600);
        window.findChild<BottomSheet *>()->dismiss();
        QTest::qWait(200);
    }
    return 0;
}
