/*
 * Widget tests for the home shell. Each test seeds an in-memory secure store with preference flags
 * and may override providers, such as the notes folder, the connectivity probe or the version
 * reader. It then builds a HomeShell inside a QMainWindow and checks layout, tab switching,
 * notices, the quit guard, tours and crash recovery. Shell keeps the container, the window and the
 * shell together. NotesShell adds a notes folder of its own and clears injected write faults when
 * it goes. Setup callbacks run before the HomeShell is built, so every provider override must be
 * registered there.
 */
#include "config/app_service_providers.h"
#include "config/connectivity_notifier.h"
#include "config/force_update_provider.h"
#include "config/note_providers.h"
#include "config/processing_providers.h"
#include "config/recording_notifier.h"
#include "config/requested_tab_notifier.h"
#include "config/sync_manager.h"
#include "core/utils/app_paths.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "data/repositories/meeting_notes_notifier.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/carousel_card.h"
#include "presentation/capture/mic_button.h"
#include "presentation/shared/kit/export_option_row.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/notices/feedback_bubble.h"
#include "presentation/shared/notices/force_update_dialog.h"
#include "presentation/shared/notices/notifications_screen.h"
#include "presentation/shared/notices/offline_strip.h"
#include "presentation/shared/notices/save_failure_strip.h"
#include "presentation/shared/shell/bottom_nav.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/nav_item.h"
#include "presentation/shared/shell/page_navigator.h"
#include "presentation/shared/shell/quick_actions_sheet.h"
#include "presentation/shared/shell/tour_overlay.h"
#include "presentation/shared/shell/unsaved_notes_guard.h"
#include "queued_recording_jobs.h"
#include "services/app_version_service.h"
#include "services/recording_job.h"
#include "services/tutorial_keys.h"
#include "services/tutorial_service.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <utility>

using namespace norvel;
using namespace norvel::test;

namespace {
// Holds one container, its window and the shell. The optional setup runs on the empty container
// before HomeShell is constructed, so any override it registers is in place when the shell first
// reads that provider.
struct Shell
{
    // Declared before the window, so it is destroyed after it: the shell the window owns is
    // deleted while the container it reads from still exists.
    ProviderContainer container;
    QMainWindow window;
    // Owned by the window once it is set as the central widget, so it is never deleted here.
    HomeShell *shell;
    explicit Shell(const std::function<void(ProviderContainer &)> &setup = {})
    {
        if (setup)
            setup(container);
        shell = new HomeShell(container);
        window.setCentralWidget(shell);
        // A phone-sized default; tests that need another size resize the window before show().
        window.resize(430, 900);
    }
    void show()
    {
        window.show();
        // Waits for the window to be exposed so layout, mapped coordinates and clicks use final
        // geometry.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// The notes live in `folder`, away from the other tests' data.
std::function<void(ProviderContainer &)> notesIn(const QString &folder)
{
    // Captures the folder by value, so the factory can outlive the caller's string.
    return [folder](ProviderContainer &c) {
        c.overrideWith(meetingNoteRepositoryProvider,
                       [folder](ProviderContainer &) { return std::make_shared<MeetingNoteRepository>(folder); });
    };
}

// A shown shell past its tour whose notes live in a folder of their own; write faults end with it.
struct NotesShell
{
    // Declared first so the in-memory store is in place before the shell is built, and it is
    // destroyed last.
    MemorySecureStoreGuard guard;
    QTemporaryDir dir;
    std::unique_ptr<Shell> s;
    NotesShell()
    {
        // Marks the main tour as done so no tour overlay covers the shell or catches its clicks.
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        s = std::make_unique<Shell>(notesIn(folder()));
        s->show();
    }
    // Runs even when a check returns early, so an injected fault never leaks into the next test.
    ~NotesShell() { WriteFaults::clear(); }
    // A subfolder of the temporary directory. It is not created here; the repository is handed the
    // path.
    QString folder() const { return dir.path() + "/norvel_data"; }
    MeetingNotesNotifier &notes() { return s->container.read(meetingNotesProvider); }
    MeetingNoteRepository &repo() { return s->container.read(meetingNoteRepositoryProvider); }
};

// Sends the click to the window at window coordinates, so it reaches whatever widget lies on top
// there, the tour overlay included.
void clickAt(QWidget *window, QPoint pos)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, pos);
}
} // namespace

class HomeShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The Record tab starts the speech-model download in the on-device mode: keep it off the internet.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        // Runs after the variable is set so the deployment settings pick up the local model URL.
        Deployment::reload();
    }
    // The bubble rests where it covers none of the Record tab's controls, in both modes, at every width
    // from the narrowest window up, and at short and tall heights.
    void bubbleCoversNoControl_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("cloud");
        // 10 widths times 5 heights times 2 modes give 100 rows.
        for (int w : {430, 500, 600, 700, 800, 900, 1024, 1100, 1280, 1600})
            for (int h : {600, 700, 780, 932, 1100})
                for (bool cloud : {false, true})
                    QTest::addRow("%dx%d %s", w, h, cloud ? "cloud" : "whisper") << QSize(w, h) << cloud;
    }
    void bubbleCoversNoControl()
    {
        QFETCH(QSize, size);
        QFETCH(bool, cloud);
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        // The cloud rows store "gemini" as the mode; the others store "whisper".
        guard.store->entries.insert(PrefKeys::transcriptionMode,
                                    cloud ? QStringLiteral("gemini") : QStringLiteral("whisper"));
        QTemporaryDir dir;
        Shell s(notesIn(dir.path() + "/norvel_data"));
        s.window.resize(size);
        s.show();
        // Gives the shell a moment after showing to lay out and place the bubble.
        QTest::qWait(50);
        FeedbackBubble *bubble = s.shell->feedbackBubble();
        // The bubble's square in window coordinates. Its position is relative to the shell, so it
        // is mapped first, and each side is the diameter.
        const QRect round(s.shell->mapTo(&s.window, bubble->position().toPoint()),
                          QSize(int(FeedbackBubble::diameter), int(FeedbackBubble::diameter)));
        CaptureScreen *capture = s.shell->captureScreen();
        QList<QWidget *> controls = capture->controls();
        // The carousel cards are checked one by one, so the carousel itself is dropped below;
        // otherwise its whole area would count as one control.
        for (CarouselCard *card : capture->findChildren<CarouselCard *>())
            controls << card;
        controls.removeAll(capture->carousel());
        QStringList covered;
        for (QWidget *w : std::as_const(controls)) {
            // Null entries and controls hidden in the current mode cannot be covered.
            if (!w || !w->isVisibleTo(&s.window))
                continue;
            // Only the part that shows: the scroll view and the carousel cut their children off.
            QRect shown(w->mapTo(&s.window, QPoint()), w->size());
            // Clips to every ancestor up to the window. For example, a card at x 400 and 200 wide
            // inside a carousel from 0 to 430 wide keeps only x 400 to 429, 30 wide.
            for (QWidget *p = w->parentWidget(); p && p != &s.window; p = p->parentWidget())
                shown &= QRect(p->mapTo(&s.window, QPoint()), p->size());
            // Records each overlap by object name, or by class name when the name is empty, with
            // its visible rect, for the failure message.
            if (shown.intersects(round))
                covered << QStringLiteral("%1 %2,%3 %4x%5")
                               .arg(w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName())
                               .arg(shown.x())
                               .arg(shown.y())
                               .arg(shown.width())
                               .arg(shown.height());
        }
        // Fails with the bubble's origin and every control it overlaps, joined by semicolons.
        QVERIFY2(covered.isEmpty(),
                 qPrintable(QStringLiteral("bubble %1,%2: ").arg(round.x()).arg(round.y())
                            + covered.join(QStringLiteral("; "))));
    }

    // A request for the tab already shown still goes through the switch and is cleared.
    void tabRequestsSwitchAndClear()
    {
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        // The notes tip is also marked done, so no tip is pending while tab 1 is shown.
        guard.store->entries.insert(PrefKeys::tutorialMemoriesTip, QStringLiteral("true"));
        Shell s;
        auto &requested = s.container.read(requestedTabProvider);
        // Starts on tab 0 with no previous tab, shown as -1.
        QCOMPARE(s.shell->currentIndex(), 0);
        QCOMPARE(s.shell->previousIndex(), -1);

        // The request switches tabs and resets the requested state to -1.
        requested.request(2);
        QCOMPARE(s.shell->currentIndex(), 2);
        QCOMPARE(s.shell->previousIndex(), 0);
        QCOMPARE(requested.state(), -1);
        QVERIFY(s.shell->bottomNav()->item(2)->isSelected());
        QVERIFY(!s.shell->bottomNav()->item(0)->isSelected());

        requested.request(2);
        QCOMPARE(s.shell->currentIndex(), 2);
        // previousIndex becomes 2 only because the switch ran again for the tab already shown.
        QCOMPARE(s.shell->previousIndex(), 2);
        QCOMPARE(requested.state(), -1);

        // Notes is index 1, which holds the MemoriesScreen.
        s.shell->switchToNotes();
        QCOMPARE(s.shell->currentIndex(), 1);
        QCOMPARE(s.shell->previousIndex(), 2);
        QCOMPARE(s.shell->tab(1)->objectName(), QStringLiteral("MemoriesScreen"));
    }

    void bottomBarTapSwitchesTabs()
    {
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        Shell s;
        s.show();
        NavItem *more = s.shell->bottomNav()->item(2);
        // Clicks three pixels from the cell's bottom-left corner, away from the icon and label, to
        // show that the whole cell takes the tap.
        clickAt(&s.window, more->mapTo(&s.window, QPoint(3, more->height() - 3))); // anywhere in the cell
        QCOMPARE(s.shell->currentIndex(), 2);
        QVERIFY(s.shell->tab(2)->isVisible());
        QVERIFY(!s.shell->tab(0)->isVisible());
        // Tab 2 is the one labelled More.
        QCOMPARE(more->label(), QStringLiteral("More"));
    }

    // The bubble's "Notifications" opens the notifications page over the tabs, which hides the bubble.
    void notificationsQuickActionOpensThePage()
    {
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        Shell s;
        s.show();
        // The returned task is held for the rest of the test while the sheet is open.
        auto task = FeedbackBubble::openQuickActionsSheet(s.shell->feedbackBubble());
        QuickActionsSheet *sheet = nullptr;
        // The sheet appears asynchronously, so the window is polled for it.
        QTRY_VERIFY((sheet = s.window.findChild<QuickActionsSheet *>()));
        // The fourth row is Notifications.
        QCOMPARE(sheet->rows().at(3)->title(), QStringLiteral("Notifications"));
        sheet->rows().at(3)->click();
        // A depth of 1 means exactly one page is pushed over the tabs.
        QTRY_COMPARE(s.shell->navigator()->depth(), 1);
        QVERIFY(qobject_cast<NotificationsScreen *>(s.shell->navigator()->top()));
        QVERIFY(!s.shell->feedbackBubble()->isVisible());
    }

    // A message shows above the bottom bar, never over its labels.
    void snackBarKeepsClearOfTheBottomBar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << QSize(430, 900);
        // A narrow phone layout and a wide desktop layout.
        QTest::newRow("desktop") << QSize(1024, 700);
    }
    void snackBarKeepsClearOfTheBottomBar()
    {
        QFETCH(QSize, size);
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        Shell s;
        s.window.resize(size);
        s.show();
        SnackBar *bar = SnackBar::show(s.shell, QStringLiteral("Note restored"));
        BottomNav *nav = s.shell->bottomNav();
        const QRect navRect(nav->mapTo(&s.window, QPoint(0, 0)), nav->size());
        const QRect barRect(bar->mapTo(&s.window, QPoint(0, 0)), bar->size());
        // QRect::bottom is the last row inside, so a strict less-than means no shared row. For
        // example, a bar at y 700 and 48 high ends at 747 and passes when the nav starts at 748.
        QVERIFY2(barRect.bottom() < navRect.top(),
                 qPrintable(
                     QStringLiteral("message ends at %1, bar starts at %2").arg(barRect.bottom()).arg(navRect.top())));
    }

    // The offline strip shows only while the latest probe said offline; no answer yet counts as online.
    void offlineStripFollowsConnectivity()
    {
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        // Holds the callback of the probe in flight. Each probe stores its callback here and waits
        // until the test answers.
        std::function<void(bool)> answer;
        Shell s([&answer](ProviderContainer &c) {
            c.overrideWith(connectivityProvider, [&answer](ProviderContainer &) {
                // The probe never touches the network: it only hands its completion callback to
                // the test.
                return std::make_shared<ConnectivityNotifier>(
                    [&answer](QObject *, std::function<void(bool)> done) { answer = std::move(done); }, 60000, 10);
            });
        });
        s.show();
        // Showing the shell must already have started the first probe.
        QVERIFY(answer);
        QVERIFY(!s.shell->offlineStrip()->isVisible());
        // Empties answer before calling it, so the poll below passes only once a new probe has
        // stored a fresh callback.
        std::exchange(answer, {})(false);
        QVERIFY(s.shell->offlineStrip()->isVisible());
        QCOMPARE(s.shell->offlineStrip()->text(), QStringLiteral("Offline \u2014 some features unavailable"));
        QTRY_VERIFY(answer); // the next probe
        answer(true);
        QVERIFY(!s.shell->offlineStrip()->isVisible());
    }

    // A failed save shows the notice until a save goes through. Closing the window with changes that are
    // not on disk saves once more; when that fails too it asks, and the window stays unless the answer
    // is to quit anyway.
    void unsavedNotesNoticeAndQuitting()
    {
        NotesShell n;
        Shell &s = *n.s;
        auto &notes = n.notes();
        auto &repo = n.repo();
        // Waits until the notes are loaded before faults are injected.
        runTask(notes.ready());
        QVERIFY(!s.shell->saveFailureStrip()->isVisible());
        int asked = 0;
        bool quitAnyway = false;
        QString askedReason;
        // Replaces the quit question with a coroutine that counts calls, keeps the reason and
        // answers with quitAnyway.
        s.shell->quitGuard()->setAsk([&](QWidget *, QString reason) -> QCoro::Task<bool> {
            ++asked;
            askedReason = reason;
            co_return quitAnyway;
        });

        // Every file write now fails as if the disk were full.
        WriteFaults::failEvery(WriteFaults::Step::Write, ENOSPC);
        const auto created = runTask(notes.createNote(MeetingNote({.transcript = "kept"})));
        // Waits for the background save to finish so the strip shows its final state.
        runTask(repo.pendingSave());
        QVERIFY(s.shell->saveFailureStrip()->isVisible());
        QCOMPARE(s.shell->saveFailureStrip()->text(),
                 QStringLiteral("Notes could not be saved: the disk is full. Free some space; Norvelo tries again "
                                "by itself."));
        // The changes are not on disk, so closing saves again, fails and asks.
        s.window.close();
        QTRY_COMPARE(asked, 1);
        QCOMPARE(askedReason, QStringLiteral("the disk is full"));
        // The answer was to stay, so the window is still open.
        QVERIFY(s.window.isVisible());

        // Space is freed: closing saves everything without asking, and the notice goes.
        WriteFaults::clear();
        // A new edit after the fault is cleared leaves unsaved changes, so the next close has to
        // save.
        runTask(notes.updateNote(*created->id(), {.title = "edited"}));
        QVERIFY(repo.hasUnsavedChanges());
        s.window.close();
        QTRY_VERIFY(!s.window.isVisible());
        QCOMPARE(asked, 1);
        QVERIFY(!s.shell->saveFailureStrip()->isVisible());
        // A fresh repository on the same folder reads the file back, proving the edit reached the
        // disk.
        QCOMPARE(MeetingNoteRepository(n.folder()).getById(*created->id())->title(), std::optional<QString>("edited"));

        // Shown again for a last round in which the rename step fails as on a read-only disk.
        s.show();
        WriteFaults::failEvery(WriteFaults::Step::Rename, EROFS);
        runTask(notes.updateNote(*created->id(), {.title = "lost"}));
        // This time the answer is to quit anyway, so the window closes and the question has been
        // asked a second time.
        quitAnyway = true;
        s.window.close();
        QTRY_VERIFY(!s.window.isVisible());
        QCOMPARE(asked, 2);
    }

    // The notice shows over every page (the failed edit may come from the note detail screen) and goes by
    // itself once the disk takes the save again, with no further change.
    void saveNoticeShowsOverPagesAndClearsByItself()
    {
        NotesShell n;
        Shell &s = *n.s;
        auto &notes = n.notes();
        auto &repo = n.repo();
        // Short retry delays let the automatic retry happen well inside the polling timeout.
        repo.setRetryDelays(30, 30);
        runTask(notes.ready());
        // A plain page pushed over the tabs, like a note detail screen.
        auto *page = new QWidget;
        s.shell->navigator()->push(page);
        QTRY_VERIFY(page->isVisible());

        WriteFaults::failEvery(WriteFaults::Step::Rename, EROFS);
        const auto created = runTask(notes.createNote(MeetingNote({.transcript = "kept"})));
        runTask(repo.pendingSave());
        QVERIFY(s.shell->saveFailureStrip()->isVisible());
        // The strip sits outside the navigator's area, so the pushed page cannot hide it.
        QVERIFY(!s.shell->saveFailureStrip()->geometry().intersects(s.shell->navigator()->geometry()));
        QVERIFY(s.shell->saveFailureStrip()->text().contains(QStringLiteral("read-only")));

        WriteFaults::clear();
        // Only the repository's own retry can clear the strip here, since no further edit is made.
        QTRY_VERIFY(!s.shell->saveFailureStrip()->isVisible());
        // The note the retry saved is on disk.
        QVERIFY(MeetingNoteRepository(n.folder()).getById(*created->id()));
    }

    // A note file that could not be read was set aside: the user is told once, with where the copy is.
    void noteFileSetAsideIsToldOnce()
    {
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        QTemporaryDir dir;
        const QString folder = dir.path() + "/norvel_data";
        QDir().mkpath(folder);
        QFile bad(folder + "/norvel_notes.json");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The second entry has only an id and no transcript; the test expects this file to be set
        // aside as unreadable.
        bad.write("[{\"id\":\"a\",\"transcript\":\"x\"},{\"id\":\"b\"}]");
        bad.close();
        Shell s(notesIn(folder));
        s.show();
        runTask(s.container.read(meetingNotesProvider).ready());
        const QString aside = s.container.read(meetingNoteRepositoryProvider).keptAsidePath();
        // The copy keeps the file's name followed by a ".bad-" suffix whose ending varies, so only
        // the prefix is checked.
        QVERIFY(aside.startsWith(folder + "/norvel_notes.json.bad-"));
        QTRY_COMPARE(s.shell->findChildren<ThemedDialog *>().size(), 1);
        ThemedDialog *told = s.shell->findChildren<ThemedDialog *>().first();
        QCOMPARE(told->messageLabel()->text(),
                 "The notes file could not be read. A copy was kept at " + aside + ". New notes start a fresh file.");
        told->accept();
        QTRY_VERIFY(s.shell->findChildren<ThemedDialog *>().isEmpty());
        // Announces the same copy again; no second dialog may follow.
        Q_EMIT s.container.read(meetingNoteRepositoryProvider).noteFileKeptAside(aside);
        // Gives any queued handler time to open a dialog.
        QTest::qWait(50);
        QVERIFY(s.shell->findChildren<ThemedDialog *>().isEmpty());
    }

    // The main tour shows once after the first frame, 800 ms after its flags were read, and a click on the
    // highlighted microphone never starts a recording.
    void mainTourRunsOnceAndNeverRecords()
    {
        // The store is empty, so the main tour has not been seen and will run.
        MemorySecureStoreGuard guard;
        Shell s;
        QElapsedTimer clock;
        clock.start();
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(TourOverlay::current(&s.window), 5000);
        // Allows 10 % below the delay for timers that fire early.
        QVERIFY(clock.elapsed() >= HomeShell::mainTourDelayMs * 0.9); // coarse timers may fire 5 % early
        TourOverlay *overlay = TourOverlay::current(&s.window);
        QCOMPARE(overlay->stepCount(), 5);
        MicButton *mic = s.shell->captureScreen()->micButton();
        // Five clicks finish the five steps. The first lands on the highlighted microphone and the
        // rest at a corner.
        for (int i = 0; i < 5; ++i) {
            const QPoint target = i == 0 ? mic->mapTo(&s.window, mic->rect().center()) : QPoint(10, 10);
            clickAt(&s.window, target);
        }
        QTRY_VERIFY(!TourOverlay::current(&s.window));
        QTest::qWait(50);
        // Clicking the microphone during the tour must not have started a recording.
        QVERIFY(!s.container.read(recordingStateProvider).state().recording);
        // The flag is written asynchronously, so the store is polled.
        QTRY_COMPARE(guard.store->entries.value(PrefKeys::tutorialMainCompleted), QStringLiteral("true"));

        // A new shell in the same run does not show it again; after a reset it does.
        Shell again;
        again.show();
        // Waits past the tour delay with a 300 ms margin.
        QTest::qWait(HomeShell::mainTourDelayMs + 300);
        QVERIFY(!TourOverlay::current(&again.window));
        QTest::qWait(0);
        // Keeps the reset task alive until it has removed the flag.
        auto reset = again.container.read(tutorialServiceProvider).resetAll();
        QTRY_VERIFY(!guard.store->entries.contains(PrefKeys::tutorialMainCompleted));
        Shell third;
        third.show();
        QTRY_VERIFY_WITH_TIMEOUT(TourOverlay::current(&third.window), 5000);
        // Skips the third tour so no overlay is left behind.
        TourOverlay::current(&third.window)->skip();
    }

    // The notes tips wait for the main tour, and not when the user leaves within 500 ms.
    void notesTipsFollowTheMainTour()
    {
        MemorySecureStoreGuard guard;
        // A bare widget is registered as the search-bar target of the notes tip.
        QWidget search;
        TutorialKeys::attach(TutorialKeys::searchBar, &search);
        Shell s;
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(TourOverlay::current(&s.window), 5000);
        TourOverlay::current(&s.window)->skip();
        QTRY_VERIFY(!TourOverlay::current(&s.window));
        // Placed on the notes tab and shown so the tip has a visible target.
        search.setParent(s.shell->tab(1));
        search.show();

        s.shell->onTabSwitch(1);
        // Going back to tab 0 before 500 ms have passed cancels the pending tips.
        s.shell->onTabSwitch(0); // left within 500 ms
        QTest::qWait(HomeShell::memoriesTipsDelayMs + 200);
        QVERIFY(!TourOverlay::current(&s.window));

        // Only a tab switch through onTabSwitch can start the tips.
        s.shell->switchToNotes(); // never starts the tips
        QTest::qWait(HomeShell::memoriesTipsDelayMs + 200);
        QVERIFY(!TourOverlay::current(&s.window));

        // Switches away and back, then stays on the notes tab so the tips start.
        s.shell->onTabSwitch(0);
        s.shell->onTabSwitch(1);
        QTRY_VERIFY_WITH_TIMEOUT(TourOverlay::current(&s.window), 3000);
        QCOMPARE(TourOverlay::current(&s.window)->stepCount(), 1); // not signed in: no sync step
        TourOverlay::current(&s.window)->next();
        // Advancing past the only step marks the tip as done.
        QVERIFY(s.container.read(tutorialServiceProvider).memoriesTipDone);
        // Unparented before the shell goes, so deleting the notes tab does not delete this widget,
        // which lives on the stack.
        search.setParent(nullptr);
    }

    // The forced-update dialog blocks for good, shows once however often the flag flips, and lacks the
    // cloud line while no cloud version is known.
    void forcedUpdateDialogBlocks()
    {
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        // No stored session is restored here, so the pre-dialog sync would wait out its full limit.
        const int syncWait = std::exchange(SyncManager::waitLimitMs, 200);
        // Restores the shared limit when the test leaves, even after a failed check.
        const auto restoreWait = qScopeGuard([syncWait] { SyncManager::waitLimitMs = syncWait; });
        Shell s([](ProviderContainer &c) {
            // Makes the app report version 1.0.1, build 12.
            c.read(appVersionServiceProvider).setPackageInfoReaderForTesting([] {
                return AppVersionService::PackageInfo{QStringLiteral("1.0.1"), QStringLiteral("12")};
            });
        });
        s.show();
        auto &flag = s.container.read(forceUpdateRequiredProvider);
        flag.setState(true);
        // The dialog appears asynchronously after the flag is set.
        QTRY_VERIFY(s.shell->forceUpdateDialog());
        auto *dialog = qobject_cast<ForceUpdateDialog *>(s.shell->forceUpdateDialog());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->installedLabel()->text(), QStringLiteral("Installed: 1.0.1"));
        // No cloud version is known, so the dialog has no cloud label at all.
        QVERIFY(!dialog->cloudLabel());
        flag.setState(false);
        // Flipping the flag off and on again must not stack a second dialog.
        flag.setState(true);
        QTest::qWait(50);
        QCOMPARE(s.window.findChildren<ForceUpdateDialog *>().size(), 1);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Neither Escape nor close() dismisses the dialog.
        QVERIFY(!dialog->close());
        QVERIFY(dialog->isVisible());
        QVERIFY(s.shell->forceUpdateShowing());
    }

    // A recording cut off by a crash becomes a note tagged "recovered" at the next start.
    void interruptedRecordingIsRecovered()
    {
        QTemporaryDir home;
        // Points the app's home at a temporary folder so the documents directory is created under
        // it.
        qputenv("NORVEL_HOME_OVERRIDE", home.path().toLocal8Bit());
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        QVERIFY(AppPaths::ensurePrivateDir(AppPaths::documentsDir()));
        // An empty file is enough for recovery to find the recording.
        const QString path = AppPaths::documentsDir() + QStringLiteral("/recording_1700000000000.wav");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        guard.store->entries.insert(PrefKeys::crashRecoveryAudio, path);
        // The recovery keys name the interrupted file and a duration of 20 seconds.
        guard.store->entries.insert(PrefKeys::crashRecoveryDuration, QStringLiteral("20"));
        guard.store->entries.insert(PrefKeys::transcriptionMode, QStringLiteral("gemini"));

        LogCapture log;
        Shell s;
        QList<RecordingJob> jobs;
        // Collects every recording job the container queues, so the queued job can be checked.
        catchRecordingJobs(s.container, jobs);
        s.show();
        auto &notes = s.container.read(meetingNotesProvider);
        QTRY_VERIFY(notes.state().hasValue() && notes.state().value().size() == 1);
        const MeetingNote n = notes.state().value().first();
        QCOMPARE(n.tags(), QStringList{QStringLiteral("recovered")});
        // The duration stored with the recovery keys shows up in the transcript.
        QCOMPARE(n.transcript(), QStringLiteral("Recovered recording \u2014 20s"));
        QVERIFY(n.title()->startsWith(QStringLiteral("Recovered recording ")));
        QCOMPARE(n.localAudioPath(), std::optional<QString>(path));
        QVERIFY(n.processing());
        QVERIFY(log.contains(QStringLiteral("[CrashRecovery] Found interrupted recording: ") + path
                             + QStringLiteral(" (20s)")));
        QTRY_COMPARE(SnackBar::current(s.shell) ? SnackBar::current(s.shell)->text() : QString(),
                     QStringLiteral("Interrupted recording recovered and processing"));
        // The recovery key is removed, so the same file is not recovered again.
        QVERIFY(!guard.store->entries.contains(PrefKeys::crashRecoveryAudio));
        // Queued in the mode the file was made for, whatever the setting says.
        QTRY_COMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().noteId, *n.id());
        QCOMPARE(jobs.first().mode, TranscriptionMode::whisper);
        QCOMPARE(jobs.first().audioPath, std::optional<QString>(path));
        QCOMPARE(jobs.first().durationSeconds, 0);
        // Clears the override so later runs use the normal home folder.
        qunsetenv("NORVEL_HOME_OVERRIDE");
    }
};

QTEST_MAIN(HomeShellTest)
#include "home_shell_test.moc"
