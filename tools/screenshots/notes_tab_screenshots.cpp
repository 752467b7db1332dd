// Draws the Notes tab in the light and the dark theme into PNG files: the library with its month
// groups, selection mode, the all-tags sheet, the trash and the empty library.
// Usage: notes_tab_screenshots <output folder> [width height]
#include "config/note_providers.h"
#include "core/theme/theme_controller.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "memory_secure_store.h"
#include "presentation/memories/memories_controller.h"
#include "presentation/memories/memories_screen.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/shell/home_shell.h"
#include "sandbox_home.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace norvel;

namespace {

void shoot(QWidget *window, const QString &file)
{
    shootWindow(window, file, 900); // let the animations settle
}

// Goes back from the present in microseconds: days = 2 and hours = 3 give (2 * 24 + 3) *
// 3,600,000,000 = 183,600,000,000 µs. qint64(days) keeps the whole product 64-bit.
DateTime daysAgo(int days, int hours = 0)
{
    const DateTime now = DateTime::nowLocal();
    return DateTime::fromEpochUs(now.toEpochUs() - (qint64(days) * 24 + hours) * 3600LL * 1000000, false);
}

// Ten notes. Eight are live and spread from today to 110 days back, so they fall into several
// month groups. t1 and t2 carry a deletedAt. The notes vary one feature at a time: pinned n1,
// starred n2, n3 processing at 0.45, localOnly n5, n6 with eleven tags, and t2 with no title or
// summary.
QList<MeetingNote> sampleNotes()
{
    // Both strings go through fromLatin1, so only Latin-1 text may be passed to this helper.
    const auto p = [](const char *type, const char *text) {
        return MeetingPoint{QString::fromLatin1(type), QString::fromLatin1(text)};
    };
    return {
        MeetingNote({.id = "n1",
                     .transcript = "t",
                     .title = "Weekly product sync",
                     .summary = "Agreed to ship the new onboarding next sprint and to move the pricing test to May.",
                     .points = {p("decision", "Ship onboarding"), p("action", "Draft release notes"),
                                p("action", "Update pricing page"), p("action", "Book user tests")},
                     .participants = {"Ann", "Bo", "Cy", "Di", "Ed"},
                     .tags = {"product", "roadmap"},
                     .category = "standup",
                     .durationSeconds = 1845,
                     .pinned = true,
                     .transcriptionMode = "whisper",
                     .createdDate = daysAgo(20)}),
        // A note in a right-to-left script with a Latin word and a number in its texts.
        MeetingNote({.id = "n1ar",
                     .transcript = "t",
                     .title = "مراجعة الميزانية للربع 3",
                     .summary = "اتفقنا على مشاركة التقرير بصيغة PDF قبل يوم 15.",
                     .tags = {"مالية"},
                     .category = "planning",
                     .durationSeconds = 754,
                     .transcriptionMode = "whisper",
                     .createdDate = daysAgo(0)}),
        MeetingNote({.id = "n2",
                     .transcript = "t",
                     .title = "Client call: Northwind renewal",
                     .summary = "They want a two-year term with quarterly reviews; legal to check the data clause.",
                     .points = {p("decision", "Two-year term"), p("action", "Send draft contract")},
                     .participants = {"Ann", "Greg"},
                     .tags = {"sales", "legal"},
                     .category = "client-call",
                     .durationSeconds = 2710,
                     .starred = true,
                     .transcriptionMode = "gemini",
                     .createdDate = daysAgo(0, 3)}),
        MeetingNote({.id = "n3",
                     .transcript = "t",
                     .title = "Recording 3/14 10:02",
                     .category = "other",
                     .durationSeconds = 312,
                     .processing = true,
                     .processingStage = "Transcribing chunk 2/4",
                     .processingProgress = 0.45,
                     .transcriptionMode = "whisper",
                     .createdDate = daysAgo(0, 1)}),
        MeetingNote({.id = "n4",
                     .transcript = "t",
                     .title = "Design critique: settings screen",
                     .summary = "Simplify the sync card and move the storage meter under the account card.",
                     .points = {p("discussion", "Sync card"), p("followup", "Storage meter")},
                     .participants = {"Cy", "Di"},
                     .tags = {"design"},
                     .category = "brainstorm",
                     .durationSeconds = 1320,
                     .transcriptionMode = "speechToText",
                     .createdDate = daysAgo(2)}),
        MeetingNote({.id = "n5",
                     .transcript = "t",
                     .title = "1:1 with Bo",
                     .summary = "Career goals and the on-call rota.",
                     .tags = {"hiring"},
                     .category = "1on1",
                     .durationSeconds = 1500,
                     .localOnly = true,
                     .createdDate = daysAgo(40)}),
        MeetingNote({.id = "n6",
                     .transcript = "t",
                     .title = "Lecture: distributed systems",
                     .summary = "Consensus, leases and clocks.",
                     .tags = {"research", "ops", "mobile", "budget", "retro", "onboarding", "security", "pricing",
                              "\u0645\u064A\u0632\u0627\u0646\u064A\u0629", "quarterly-planning", "infra"},
                     .category = "lecture",
                     .durationSeconds = 4980,
                     .createdDate = daysAgo(75)}),
        MeetingNote({.id = "n7",
                     .transcript = "t",
                     .title = "Candidate interview",
                     .summary = "Strong on systems design.",
                     .tags = {"hiring", "customer"},
                     .category = "interview",
                     .durationSeconds = 2400,
                     .createdDate = daysAgo(110)}),
        MeetingNote({.id = "t1",
                     .transcript = "t",
                     .title = "Old planning notes for the regional sales kickoff and the partner summit",
                     .summary = "Superseded by the Q3 plan, which moves the partner summit to October and folds the "
                                "regional kickoffs into one remote session.",
                     .createdDate = daysAgo(200),
                     .deletedAt = daysAgo(3)}),
        MeetingNote({.id = "t2", .transcript = "t", .createdDate = daysAgo(150), .deletedAt = daysAgo(0, 5)}),
    };
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ShotOptions shots = shotOptions(argc, argv);
    const QString &out = shots.out;

    // There are four passes, one for each theme with a seeded and an empty library. Each has a new
    // home folder, store, container and window.
    for (const bool dark : {false, true}) {
        for (const bool empty : {false, true}) {
            QTemporaryDir home;
            useSandboxHome(home.path());
            // Seeded passes write the ten notes from last to first, and the empty pass writes
            // none.
            if (!empty) {
                MeetingNoteRepository seed;
                const QList<MeetingNote> notes = sampleNotes();
                for (auto it = notes.rbegin(); it != notes.rend(); ++it)
                    seed.upsert(*it);
            } // written when it goes
            test::MemorySecureStoreGuard store;
            // Preferences are settled in memory before the container and shell are built, so those
            // read them from the start.
            settlePreferences(store.store->entries);
            ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);

            ProviderContainer container;
            QMainWindow window;
            HomeShell *shell = showHomeShell(window, container, shots);
            shell->switchToNotes();
            // The 300 ms wait lets the tab switch settle before the controller's items are read.
            QTest::qWait(300);
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            // The empty library gets its single shot, and continue skips the rest of the pass.
            if (empty) {
                shoot(&window, out + QStringLiteral("/notes_empty_%1.png").arg(theme));
                continue;
            }
            // The controller holds the library's items, open months and selection, which the steps
            // below drive.
            MemoriesScreen *screen = shell->memoriesScreen();
            MemoriesController &ctl = screen->controller();
            // The items are walked in order, and only the first month header met is toggled. With
            // no month header, nothing opens.
            for (const auto &item : ctl.items().items)
                if (item.kind == LibraryGrouping::Item::Kind::monthHeader) {
                    ctl.toggleMonth(item.monthKey); // open the newest older month
                    break;
                }
            shoot(&window, out + QStringLiteral("/notes_library_%1.png").arg(theme));

            // Selection starts on n2 and n4 is added, so two notes show as selected. exitSelection
            // then returns the list to normal before the tag sheet.
            ctl.enterSelection(QStringLiteral("n2"));
            ctl.toggleSelected(QStringLiteral("n4"));
            shoot(&window, out + QStringLiteral("/notes_selection_%1.png").arg(theme));
            ctl.exitSelection();

            screen->showAllTagsSheet();
            shoot(&window, out + QStringLiteral("/notes_tag_sheet_%1.png").arg(theme));
            // Closing the sheet and waiting 400 ms keeps it out of the trash picture.
            screen->closeTagSheet();
            QTest::qWait(400);

            // The trash is opened last, since the pass ends after it. t1 and t2 are the seeded
            // notes that carry a deletedAt.
            screen->openTrash();
            shoot(&window, out + QStringLiteral("/notes_trash_%1.png").arg(theme));
        }
    }
    return 0;
}
