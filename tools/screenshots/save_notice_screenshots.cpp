// Draws the home shell with the notice of notes that could not be saved, the same notice over the note
// detail screen (a read-only disk), and the question asked when the window is closed meanwhile, in the
// light and the dark theme, into PNG files.
// Usage: save_notice_screenshots <output folder> [width height]
#include "config/note_providers.h"
#include "core/theme/theme_controller.h"
#include "core/utils/provider_container.h"
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "data/repositories/meeting_notes_notifier.h"
#include "memory_secure_store.h"
#include "presentation/memories/note_detail_screen.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/page_navigator.h"
#include "sandbox_home.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace norvel;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ShotOptions shots = shotOptions(argc, argv);
    QTemporaryDir home;
    useSandboxHome(home.path());

    for (const bool dark : {false, true}) {
        test::MemorySecureStoreGuard store;
        settlePreferences(store.store->entries);
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");

        ProviderContainer container;
        QMainWindow window;
        HomeShell *shell = showHomeShell(window, container, shots);
        auto &notes = container.read(meetingNotesProvider);
        test::runTask(notes.ready());

        // A disk that is full from here on.
        WriteFaults::failEvery(WriteFaults::Step::Write, ENOSPC);
        const auto note = test::runTask(notes.createNote(MeetingNote({.title = QStringLiteral("Weekly sync")})));
        test::runTask(container.read(meetingNoteRepositoryProvider).pendingSave());
        shootWindow(&window, shots.out + QStringLiteral("/save_notice_%1.png").arg(theme), 500);

        // The disk turns read-only while the note is open.
        if (note && note->id()) {
            WriteFaults::clear();
            WriteFaults::failEvery(WriteFaults::Step::Rename, EROFS);
            shell->navigator()->push(new NoteDetailScreen(container, *note->id()));
            test::runTask(notes.updateNote(*note->id(), {.title = QStringLiteral("Weekly sync, edited")}));
            test::runTask(container.read(meetingNoteRepositoryProvider).pendingSave());
            shootWindow(&window, shots.out + QStringLiteral("/save_notice_detail_%1.png").arg(theme), 700);
            shell->navigator()->pop();
            WriteFaults::clear();
            WriteFaults::failEvery(WriteFaults::Step::Write, ENOSPC);
        }

        window.close(); // tries once more, then asks
        QTest::qWait(700);
        // The question is a window of its own: take the screen where the main window is.
        const QRect where = window.frameGeometry();
        const QString quitShot = shots.out + QStringLiteral("/save_notice_quit_%1.png").arg(theme);
        window.screen()->grabWindow(0, where.x(), where.y(), where.width(), where.height()).save(quitShot);
        qInfo().noquote() << "wrote" << quitShot;

        // Space is freed: the question is answered by closing, and the notes are written.
        WriteFaults::clear();
        test::runTask(container.read(meetingNoteRepositoryProvider).saveAgain());
    }
    return 0;
}
