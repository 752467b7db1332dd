/*
 * Widget-level tests of MemoriesScreen, hosted in a PageNavigator and fed by a LibraryFixture.
 * Tests change notes through the fixture's store or write providers directly, then poll the
 * widgets with QTRY macros, because the list, tag bar, sheets and dialogs update on later
 * event-loop passes. Cover: search debounce, month groups and card reuse, list geometry under
 * selection and when the tab is built hidden, empty states, the all-tags sheet, theme switches,
 * the sync button, card controls, and a full recording flow through HomeShell driven by a
 * ProcessingHarness. Tests that change the theme restore the light theme on exit through a scope
 * guard.
 */
#include "config/audio_providers.h"
#include "config/auth_providers.h"
#include "config/filtered_notes_notifier.h"
#include "config/recording_notifier.h"
#include "config/sync_providers.h"
#include "config/transcription_mode_notifier.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "core/utils/deployment.h"
#include "core/utils/unawaited.h"
#include "coro_test.h"
#include "fake_audio_recorder.h"
#include "library_fixture.h"
#include "memory_secure_store.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/memories/all_tags_sheet.h"
#include "presentation/memories/meeting_note_card.h"
#include "presentation/memories/memories_controller.h"
#include "presentation/memories/memories_screen.h"
#include "presentation/memories/month_group_header.h"
#include "presentation/memories/note_detail_screen.h"
#include "presentation/memories/note_list_view.h"
#include "presentation/memories/section_label.h"
#include "presentation/memories/tag_bar.h"
#include "presentation/memories/trash_screen.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/page_navigator.h"
#include "processing_harness.h"
#include "services/audio_service.h"

#include <QAbstractButton>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// lib is declared first, so the screen can be built from its container. The destructor body
// deletes nav before the members are destroyed, so the widgets go before the fixture.
struct Screen
{
    LibraryFixture lib;
    PageNavigator *nav;
    MemoriesScreen *screen;
    explicit Screen(const QList<MeetingNote> &notes) : lib(notes)
    {
        screen = new MemoriesScreen(*lib.container);
        nav = new PageNavigator(screen);
        // A phone-sized window; width-dependent tests resize it again.
        nav->resize(430, 900);
        nav->show();
    }
    ~Screen() { delete nav; }
    // Returns the bar's button texts in order, including the "All" pill and any "+N" overflow
    // pill.
    QStringList pillTexts()
    {
        QStringList out;
        for (QAbstractButton *b : screen->tagBar()->buttons())
            out << b->text();
        return out;
    }
};

// A recorder that leaves a real 12-second WAV behind, as a microphone would.
class WavRecorder : public FakeAudioRecorder
{
public:
    QCoro::Task<void> start(RecorderConfig config, QString path) override
    {
        auto starting = FakeAudioRecorder::start(config, path);
        // The base start is awaited before the WAV is written, so the 12-second file exists as
        // soon as start completes.
        co_await std::move(starting);
        ProcessingHarness::writeWav(path, 12.0);
    }
};

MeetingNote at(const QString &id, DateTime created, QStringList tags = {})
{
    // The title equals the id, so cards can be matched to notes.
    return MeetingNote({.id = id, .transcript = "t", .title = id, .tags = tags, .createdDate = created});
}

// n0, n1, ...: one a minute, newest first.
QList<MeetingNote> recentNotes(int count)
{
    QList<MeetingNote> notes;
    for (int i = 0; i < count; ++i)
        notes << at(QStringLiteral("n%1").arg(i), minutesAgo(i + 1));
    return notes;
}

} // namespace

class MemoriesScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Typing faster than 300 ms a key hands the text over once, exactly as typed.
    void searchFiltersOnceAfterTheLastKey()
    {
        Screen s({at("a", minutesAgo(1))});
        auto &query = s.lib.container->read(searchQueryProvider);
        // Counts changed emissions of the query notifier; the test expects exactly one.
        QSignalSpy changes(&query, &NotifierBase::changed);
        QLineEdit *field = s.screen->searchField();
        field->setFocus();
        QElapsedTimer typing;
        typing.start();
        // Keys in one burst: on a loaded machine a pause between keys could outlast the debounce.
        QTest::keyClicks(field, QStringLiteral(" Ab "));
        const qint64 typed = typing.elapsed();
        // Right after the keys nothing has changed yet; the debounce is still pending.
        QCOMPARE(changes.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, 2000);
        // The change must come no earlier than the debounce after the last key, with 50 ms of
        // slack for timer granularity. At 300 ms, that means at least 250 ms.
        QVERIFY(typing.elapsed() >= typed + MemoriesController::searchDebounceMs - 50);
        // The query keeps its leading and trailing blanks.
        QCOMPARE(query.state(), QStringLiteral(" Ab "));
        // Waiting a full debounce more shows that no second change follows.
        QTest::qWait(MemoriesController::searchDebounceMs + 100);
        QCOMPARE(changes.size(), 1);
    }

    void listShowsGroupsAndOpensThem()
    {
        const DateTime now = DateTime::nowLocal();
        // "old" falls in March of the previous year, so it sits in its own month group, which
        // starts collapsed.
        const DateTime older = DateTime::local(now.year() - 1, 3, 10);
        Screen s({at("cur", minutesAgo(1)), at("old", older)});
        QCOMPARE(s.screen->listState(), QStringLiteral("list"));
        QCOMPARE(s.screen->countLabel()->text(), QStringLiteral("2 sessions recorded"));
        NoteListView *list = s.screen->list();
        QTRY_VERIFY(list->cardFor("cur") && list->cardFor("cur")->isVisible());
        // Month groups are keyed as year, dash, two-digit month.
        MonthGroupHeader *header = list->headerFor(QStringLiteral("%1-03").arg(now.year() - 1));
        QVERIFY(header);
        QCOMPARE(header->count(), 1);
        QCOMPARE(header->label(), QStringLiteral("March %1").arg(now.year() - 1));
        // No card is built for a note inside a collapsed group; tapping the header expands it.
        QVERIFY(!list->cardFor("old"));
        header->onTap();
        QTRY_VERIFY(list->cardFor("old") && list->cardFor("old")->isVisible());

        // A republish of the list rebuilds only the card whose note changed.
        MeetingNoteCard *cur = list->cardFor("cur");
        MeetingNoteCard *old = list->cardFor("old");
        // Kept to show that updating "cur" leaves the other card unbuilt.
        const int oldBuilds = old->buildCount();
        runTask(s.lib.notes().updateNote("cur",
                                         MeetingNote::Changes{.processing = true,
                                                              .processingStage = QStringLiteral("Transcribing"),
                                                              .processingProgress = 0.5}));
        // The same card object is reused for the changed note, not replaced.
        QCOMPARE(list->cardFor("cur"), cur);
        QCOMPARE(old->buildCount(), oldBuilds);
        QCOMPARE(cur->stageText(), QStringLiteral("Transcribing"));
    }

    // Starting and ending a selection swaps the header for the selection bar in the same place: the list
    // under it does not move.
    void selectionBarKeepsTheListInPlace_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 430;
        QTest::newRow("desktop") << 1100;
    }
    void selectionBarKeepsTheListInPlace()
    {
        QFETCH(int, width);
        Screen s({at("cur", minutesAgo(1))});
        s.nav->resize(width, 900);
        NoteListView *list = s.screen->list();
        QTRY_VERIFY(list->cardFor("cur") && list->cardFor("cur")->isVisible());
        const auto listTop = [&] {
            // The short wait lets any relayout from the mode change land before the list's top is
            // mapped into navigator coordinates.
            QTest::qWait(30);
            return list->mapTo(s.nav, QPoint(0, 0)).y();
        };
        const int before = listTop();
        // Selection is driven through the controller, which the screen exposes.
        s.screen->controller().enterSelection(QStringLiteral("cur"));
        QTRY_VERIFY(s.screen->controller().selectionMode());
        QCOMPARE(listTop(), before);
        s.screen->controller().exitSelection();
        QCOMPARE(listTop(), before);
    }

    // The home shell builds the tab behind the Record tab: the list lays out when the tab first shows,
    // at the width the scroll bar leaves, with only the cards in view in the first frame; the cards
    // below follow in the next loop pass.
    void tabBuiltHiddenLaysOutWhenShown()
    {
        // Twelve notes overflow 700 px, which the scroll-bar check below confirms.
        LibraryFixture lib(recentNotes(12));
        QStackedWidget tabs;
        // The Record page is current, so the Memories tab is added and built while hidden.
        tabs.addWidget(new QLabel(QStringLiteral("Record")));
        tabs.resize(430, 700);
        tabs.show();
        auto *screen = new MemoriesScreen(*lib.container);
        tabs.addWidget(new PageNavigator(screen));
        QCoreApplication::processEvents();
        NoteListView *list = screen->list();
        // Nothing has been laid out while the tab is hidden.
        QVERIFY(list->shownCards().isEmpty());

        tabs.setCurrentIndex(1);
        // repaint paints synchronously, so the cards read next are the ones from the first frame,
        // before the loop runs again.
        tabs.repaint();
        const QList<MeetingNoteCard *> first = list->shownCards();
        QVERIFY(!first.isEmpty());
        QVERIFY(list->verticalScrollBar()->isVisible());
        for (MeetingNoteCard *card : first) {
            // Each card is centred with equal side margins within the viewport, which is already
            // narrowed by the scroll bar: twice x plus the width equals the viewport width.
            QCOMPARE(2 * card->x() + card->width(), list->viewport()->width());
            QCOMPARE(card->height(), card->heightForWidth(card->width()));
            QVERIFY(card->property("baseY").toInt() < list->viewport()->height()); // y slides in
        }
        // The cards below the view are added on a later loop pass.
        QTRY_VERIFY(list->shownCards().size() > first.size());
        QVERIFY(list->shownCards().last()->property("baseY").toInt() >= list->viewport()->height());
    }

    // A note changed in place keeps the list's geometry true (the cards below move when it grows); a
    // note that moves (pinned now) gets the groups built again.
    void republishKeepsTheLayoutTrue()
    {
        Screen s({at("top", minutesAgo(1)), at("next", minutesAgo(2))});
        NoteListView *list = s.screen->list();
        QTRY_VERIFY(list->cardFor("top") && list->cardFor("next") && list->cardFor("next")->isVisible());
        MeetingNoteCard *top = list->cardFor("top");
        MeetingNoteCard *next = list->cardFor("next");
        // The card's height before the processing state is shown.
        const int plainHeight = top->height();
        runTask(s.lib.notes().updateNote("top",
                                         MeetingNote::Changes{.processing = true,
                                                              .processingStage = QStringLiteral("Transcribing"),
                                                              .processingProgress = 0.3}));
        QCOMPARE(list->cardFor("top"), top);
        QCOMPARE(top->height(), top->heightForWidth(top->width()));
        QVERIFY(top->height() != plainHeight);
        // The next card sits right under the taller card with an 8 px gap.
        QCOMPARE(next->property("baseY").toInt(), top->property("baseY").toInt() + top->height() + 8);

        // Scrolled down, a card above the view that grows leaves the cards in view where they were.
        Screen scrolled(recentNotes(12));
        NoteListView *longList = scrolled.screen->list();
        QTRY_VERIFY(longList->cardFor("n0"));
        // Scrolls so that n2 is in view and n0 lies above the viewport, with a negative baseY.
        longList->scrollToItem(2);
        QTRY_VERIFY(longList->cardFor("n2") && longList->cardFor("n2")->isVisible());
        QVERIFY(longList->cardFor("n0") && longList->cardFor("n0")->property("baseY").toInt() < 0);
        const int inView = longList->cardFor("n2")->property("baseY").toInt();
        runTask(scrolled.lib.notes().updateNote("n0",
                                                MeetingNote::Changes{.processing = true,
                                                                     .processingStage = QStringLiteral("Saving"),
                                                                     .processingProgress = 0.5}));
        // Growing n0 above the view leaves n2's position unchanged.
        QCOMPARE(longList->cardFor("n2")->property("baseY").toInt(), inView);

        // No pinned section is shown before anything is pinned.
        QVERIFY(!list->pinnedHeader() || !list->pinnedHeader()->isVisible());
        runTask(s.lib.notes().togglePin("next"));
        QVERIFY(list->pinnedHeader() && list->pinnedHeader()->isVisible());
        QCOMPARE(list->itemCount(), 3);
        // The pinned note now lies above "top".
        QVERIFY(list->cardFor("next")->property("baseY").toInt() < list->cardFor("top")->property("baseY").toInt());
    }

    // The first-run texts and the demo only for an empty library; notes that a search or a filter
    // hides all say that nothing matches.
    void emptyState_data()
    {
        QTest::addColumn<bool>("hasNotes");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("starredOnly");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("demo");
        // Rows: an empty library shows the first-run title and the demo even while a query is set;
        // a query or the starred filter that hides all existing notes shows "No matching notes"
        // and no demo.
        QTest::newRow("empty library") << false << "" << false << "No meeting notes yet" << true;
        QTest::newRow("empty library, searching") << false << "zzz" << false << "No meeting notes yet" << true;
        QTest::newRow("search matches none") << true << "zzz" << false << "No matching notes" << false;
        QTest::newRow("no starred note") << true << "" << true << "No matching notes" << false;
    }
    void emptyState()
    {
        QFETCH(bool, hasNotes);
        QFETCH(QString, query);
        QFETCH(bool, starredOnly);
        QFETCH(QString, title);
        QFETCH(bool, demo);
        Screen s(hasNotes ? QList<MeetingNote>{at("a", minutesAgo(1))} : QList<MeetingNote>{});
        s.lib.container->read(searchQueryProvider).setState(query);
        if (starredOnly)
            s.lib.container->read(filterStarredProvider).toggle();
        QTRY_COMPARE(s.screen->listState(), QStringLiteral("empty"));
        QCOMPARE(s.screen->emptyTitle()->text(), title);
        // isVisibleTo checks visibility relative to the screen, so the result does not depend on
        // the window being exposed.
        QCOMPARE(s.screen->demoButton()->isVisibleTo(s.screen), demo);
        if (demo)
            QCOMPARE(s.screen->demoButton()->text(), QStringLiteral("Try a Demo"));
        // The last note going makes the library empty again.
        if (hasNotes) {
            // The deletion empties the library, which switches to the first-run text and shows the
            // demo.
            runTask(s.lib.notes().deleteNote("a", false));
            QTRY_COMPARE(s.screen->emptyTitle()->text(), QStringLiteral("No meeting notes yet"));
            QVERIFY(s.screen->demoButton()->isVisibleTo(s.screen));
        }
    }

    // Every tag with its count in the bar's order; the chips take all the lines they need up to 40 % of
    // the window; a chip filters and closes the sheet; × asks first, with the sheet open behind.
    void allTagsSheet()
    {
        const QString arabic = QStringLiteral("\u0645\u064A\u0632\u0627\u0646\u064A\u0629");
        // Note "x" carries tag00 and the right-to-left tag, so tag00 ends up on two notes.
        QList<MeetingNote> notes{at("x", minutesAgo(1), {"tag00", arabic})};
        // Thirty more notes, each with one tag, tag00 to tag29, zero-padded to two digits.
        for (int i = 0; i < 30; ++i)
            notes << at(QStringLiteral("n%1").arg(i), minutesAgo(i + 2),
                        {QStringLiteral("tag%1").arg(i, 2, 10, QChar('0'))});
        Screen s(notes);
        // 31 distinct tags give 10 pills: "All", 8 tags, and "+23" for the 31 − 8 tags left over.
        QCOMPARE(s.pillTexts().size(), 10);
        QCOMPARE(s.pillTexts().last(), QStringLiteral("+23"));
        // The overflow pill opens the all-tags sheet.
        s.screen->tagBar()->buttons().last()->click();
        AllTagsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = s.nav->window()->findChild<AllTagsSheet *>()));
        QStringList shown = sheet->chipTexts();
        for (QString &t : shown)
            t.remove(QChar(0x2068)).remove(QChar(0x2069));
        QCOMPARE(shown.size(), 31);
        // tag00 comes first with its count of 2.
        QCOMPARE(shown.first(), QStringLiteral("#tag00 (2)"));
        QCOMPARE(shown.at(1), QStringLiteral("#tag01 (1)"));
        QCOMPARE(shown.last(), QStringLiteral("#") + arabic + QStringLiteral(" (1)"));

        // The right-to-left tag reads as a whole, between the "#" and its count.
        const auto chips = sheet->findChildren<QPushButton *>(QStringLiteral("tagChip"));
        QPushButton *rtl = chips.last();
        // Lays out the chip's text left to right on a single very wide line, so each character's x
        // position can be read.
        QTextLayout layout(rtl->text(), rtl->font());
        QTextOption ltr;
        ltr.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(ltr);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(10000);
        layout.endLayout();
        const QString text = rtl->text();
        const qreal open = line.cursorToX(text.indexOf(QLatin1Char('(')));
        const qreal hash = line.cursorToX(0);
        // Every letter of the right-to-left tag must fall between the "#" and the opening
        // parenthesis of the count.
        for (int i = text.indexOf(arabic.at(0)); i < text.indexOf(arabic.at(0)) + arabic.size(); ++i) {
            const qreal x = line.cursorToX(i);
            QVERIFY2(x < open && x > hash,
                     qPrintable(QStringLiteral("letter %1 at %2, ( at %3").arg(i).arg(x).arg(open)));
        }
        // The right-to-left chip is styled the same as the others.
        QCOMPARE(rtl->styleSheet(), chips.first()->styleSheet());

        auto *scroll = sheet->findChild<QScrollArea *>(QStringLiteral("tagScroll"));
        // The scroll area may take at most 40 % of the window's height.
        const int limit = int(s.nav->window()->height() * 0.4);
        QTRY_VERIFY(scroll->height() > 0);
        // The height the chips need at the scroll area's viewport width.
        const int needed = scroll->widget()->layout()->totalHeightForWidth(scroll->viewport()->width());
        // More than three rows of chips are needed, so the cap is actually tested.
        QVERIFY2(needed > 3 * chips.first()->height(), qPrintable(QString::number(needed)));
        QVERIFY2(scroll->height() >= std::min(limit, needed) && scroll->height() <= limit,
                 qPrintable(QStringLiteral("%1 of %2 (limit %3)").arg(scroll->height()).arg(needed).arg(limit)));

        // × asks; Cancel leaves the sheet and the tags as they were.
        sheet->findChildren<QToolButton *>(QStringLiteral("removeEverywhere")).first()->click();
        // QPointer becomes null if the dialog is deleted after closing, which the check below
        // accepts.
        QPointer<ThemedDialog> dialog;
        QTRY_VERIFY((dialog = s.nav->window()->findChild<ThemedDialog *>()) && dialog->isVisible());
        QVERIFY(sheet->isVisible());
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Cancel"))
                b->click();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QVERIFY(sheet->isVisible());
        // Both of note "x"'s tags are still there.
        QCOMPARE(s.lib.note("x")->tags().size(), 2);

        // The sixth chip is tag05. Choosing it sets the filter and closes the sheet.
        chips.at(5)->click();
        QCOMPARE(s.lib.container->read(filterTagProvider).state(), std::optional<QString>("tag05"));
        QTRY_VERIFY(!s.nav->window()->findChild<AllTagsSheet *>());
    }

    // In the dark theme the screen's own background shows around the tag pills: no light band.
    void tagBarTakesTheScreensBackground()
    {
        // The guard switches back to light when the test leaves, including after a failed check.
        ThemeController::instance().setMode(ThemeMode::dark);
        const auto light = qScopeGuard([] { ThemeController::instance().setMode(ThemeMode::light); });
        Screen s({at("a", minutesAgo(1), {"x", "y"})});
        s.nav->setPalette(ThemeController::instance().current().palette()); // as the main window does
        QVERIFY(QTest::qWaitForWindowExposed(s.nav));
        TagBar *bar = s.screen->tagBar();
        // Three pills: "All", "#x" and "#y".
        QTRY_VERIFY(bar->isVisible() && bar->buttons().size() == 3);
        const QImage shot = s.nav->grab().toImage();
        const QRect last = bar->buttons().last()->geometry();
        const QColor background = colors().background;
        // Samples the bar's right edge at mid-height and a point just right of the last pill near
        // the top: both must show the screen's background.
        for (const QPoint at : {QPoint(bar->width() - 4, bar->height() / 2), QPoint(last.right() + 3, 2)}) {
            const QColor seen = shot.pixelColor(bar->mapTo(s.nav, at));
            QVERIFY2(seen.rgb() == background.rgb(),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(seen.name()).arg(at.x()).arg(at.y())));
        }
    }

    // A live theme switch repaints the pills in the new theme, though the tags stay the same.
    void tagPillsFollowALiveThemeSwitch()
    {
        const auto light = qScopeGuard([] { ThemeController::instance().setMode(ThemeMode::light); });
        Screen s({at("a", minutesAgo(1), {"x", "y"})});
        QVERIFY(QTest::qWaitForWindowExposed(s.nav));
        TagBar *bar = s.screen->tagBar();
        QTRY_VERIFY(bar->isVisible() && bar->buttons().size() == 3);
        // Switches to dark and then back to light, checking the fill after each.
        for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            ThemeController::instance().setMode(mode);
            s.nav->setPalette(ThemeController::instance().current().palette());
            // Gives the pills a moment to restyle before the grab.
            QTest::qWait(20);
            // The plain pill "#x": its fill just inside the top border, above the text.
            QAbstractButton *pill = bar->buttons().at(1);
            const QImage shot = pill->grab().toImage();
            // The grabbed image is in device pixels, so the logical point is scaled by the device
            // pixel ratio.
            const QColor seen = shot.pixelColor(QPoint(pill->width() / 2, 3) * shot.devicePixelRatio());
            QVERIFY2(seen.rgb() == colors().surface.rgb(),
                     qPrintable(QStringLiteral("%1, surface %2").arg(seen.name(), colors().surface.name())));
        }
    }

    // The all-tags sheet, open during a live theme switch, restyles its chips, their remove marks and its
    // handle in the new theme.
    void tagSheetFollowsALiveThemeSwitch()
    {
        const auto light = qScopeGuard([] { ThemeController::instance().setMode(ThemeMode::light); });
        Screen s({at("a", minutesAgo(1), {"x", "y"})});
        s.screen->showAllTagsSheet();
        AllTagsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = s.nav->window()->findChild<AllTagsSheet *>()));
        const auto chipStyles = [sheet] {
            QStringList out;
            for (const QPushButton *b : sheet->findChildren<QPushButton *>(QStringLiteral("tagChip")))
                out << b->styleSheet();
            return out;
        };
        for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            ThemeController::instance().setMode(mode);
            // Both tags are plain chips, so each must carry the current theme's plain pill style.
            const QString plain = TagBar::pillStyle(false, false);
            QCOMPARE(chipStyles(), (QStringList{plain, plain}));
            const QIcon mark = sheet->findChild<QToolButton *>(QStringLiteral("removeEverywhere"))->icon();
            // The remove mark must match the close icon drawn in the current muted text colour at
            // 12 px.
            QCOMPARE(mark.pixmap(12, 12).toImage(),
                     AppIcons::icon(QStringLiteral("close"), colors().textMuted, 12).pixmap(12, 12).toImage());
            QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("dragHandle"))
                        ->styleSheet()
                        .contains(colors().border.name()));
        }
    }

    // Sync sits in the header only while signed in, and takes no taps while any sync runs.
    void syncButtonFollowsTheAccount()
    {
        Screen s({at("a", minutesAgo(1))});
        // Hidden while signed out.
        QVERIFY(!s.screen->syncButton()->isVisibleTo(s.screen));
        // Writing the auth state directly plays a sign-in.
        s.lib.container->read(authStateProvider)
            .setState(CloudUser{.uid = QStringLiteral("u1"), .email = {}, .displayName = {}, .photoUrl = {}});
        QVERIFY(s.screen->syncButton()->isVisibleTo(s.screen));
        QCOMPARE(s.screen->syncButton()->text(), QStringLiteral("Sync"));
        s.lib.container->read(syncStateProvider).setState(SyncState::syncing);
        // Disabled while a sync runs; an error state enables it again.
        QVERIFY(!s.screen->syncButton()->isEnabled());
        s.lib.container->read(syncStateProvider).setState(SyncState::error);
        QVERIFY(s.screen->syncButton()->isEnabled());
    }

    // With the filtered tag gone from every note the bar stays, so the filter can still be cleared.
    void tagBarStaysWhileAFilterIsSet()
    {
        Screen s({at("a", minutesAgo(1), {"x"})});
        QCOMPARE(s.pillTexts(), (QStringList{"All", "#x"}));
        // Clicking "#x" filters by it.
        s.screen->tagBar()->buttons().at(1)->click();
        QCOMPARE(s.lib.container->read(filterTagProvider).state(), std::optional<QString>("x"));
        runTask(s.lib.notes().removeTagFromAllNotes("x"));
        QVERIFY(s.screen->tagBar()->isVisibleTo(s.screen));
        // The bar still offers "#x" after no note carries it, so the filter can be cleared.
        QCOMPARE(s.pillTexts(), (QStringList{"All", "#x"}));
        QCOMPARE(s.screen->listState(), QStringLiteral("empty"));
        // "All" clears the filter, and with no tags left the bar hides.
        s.screen->tagBar()->buttons().at(0)->click();
        QVERIFY(!s.lib.container->read(filterTagProvider).state());
        QVERIFY(!s.screen->tagBar()->isVisibleTo(s.screen));
        QCOMPARE(s.screen->listState(), QStringLiteral("list"));
    }

    // A card's own controls write through the tab: a tag's close mark leaves the note its shown tags less
    // every copy of that one, and cancel ends a processing mark that no job holds.
    void cardControlsWriteTheNote()
    {
        // "x" appears twice on "a", so removing it must drop both copies and leave only "y".
        Screen s({at("a", minutesAgo(1), {"x", "y", "x"}), at("b", minutesAgo(2))});
        // "b" is marked processing without any job behind it.
        runTask(s.lib.notes().updateNote(
            "b", MeetingNote::Changes{.processing = true, .processingStage = QStringLiteral("Transcribing")}));
        NoteListView *list = s.screen->list();
        QTRY_VERIFY(list->cardFor("a") && list->cardFor("a")->isVisible() && list->cardFor("b"));
        // The navigator depth is kept to check that the clicks open no note page.
        const int depth = s.nav->depth();
        MeetingNoteCard *card = list->cardFor("a");
        // Clicks the centre of the card's tag-removal control.
        QTest::mouseClick(card, Qt::LeftButton, {}, card->controlRect("removeTag").center());
        QTRY_COMPARE(s.lib.note("a")->tags(), QStringList{"y"});

        card = list->cardFor("b");
        // Waits until the card shows its cancel control.
        QTRY_VERIFY(!card->controlRect("cancelProcessing").isNull());
        QTest::mouseClick(card, Qt::LeftButton, {}, card->controlRect("cancelProcessing").center());
        QTRY_VERIFY(!s.lib.note("b")->processing());
        QVERIFY(s.lib.note("b")->processingCancelled());
        QCOMPARE(s.nav->depth(), depth); // no press opened a note
    }

    // A tag holding a placeholder keeps it, in the bar and in the all-tags sheet beside its count.
    void tagWithPlaceholderKeepsItsText()
    {
        // The tag contains "%1", a QString::arg placeholder, which must show as typed and not be
        // replaced.
        Screen s({at("a", minutesAgo(1), {"q1%1-goals"}), at("b", minutesAgo(2), {"q1%1-goals"})});
        QCOMPARE(s.pillTexts(), (QStringList{"All", "#q1%1-goals"}));
        s.screen->showAllTagsSheet();
        AllTagsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = s.nav->window()->findChild<AllTagsSheet *>()));
        const QStringList chips = sheet->chipTexts();
        QCOMPARE(chips.size(), 1);
        QVERIFY2(chips[0].contains(QStringLiteral("q1%1-goals")) && chips[0].contains(QStringLiteral("(2)")),
                 qPrintable(chips[0]));
    }

    // A recording ended on the Record tab shows on the Notes tab while it is processed, then with the
    // title and summary the job wrote, without leaving the tab.
    void recordedNoteAppearsAndFinishes()
    {
        // The variable is set and Deployment reloaded so the new value takes effect for this test;
        // it is unset at the end.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
        MemorySecureStoreGuard store;
        ProcessingHarness h;
        // The audio service records through WavRecorder, so ending the session leaves a real file
        // for the job.
        h.container.overrideWith(audioServiceProvider, [](ProviderContainer &pc) {
            return std::make_shared<AudioService>(pc.read(audioPlatformProvider), std::make_unique<WavRecorder>());
        });
        // Transcription waits until release is set, which keeps the note processing while the card
        // is checked.
        bool release = false;
        // Trim, slice and convert hand the path straight through, so only transcription takes
        // time.
        h.services->onTrim
            = [](QString path) -> QCoro::Task<VadTrimResult> { co_return VadTrimResult::passthrough(path, 12); };
        h.services->onSlice
            = [](QString path, ChunkPlan, bool) -> QCoro::Task<QList<QString>> { co_return QList<QString>{path}; };
        h.services->onConvert = [](QString path) -> QCoro::Task<QString> { co_return path; };
        h.services->onTranscribe = [&release](QString, QString, CancelToken) -> QCoro::Task<QString> {
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            co_return QStringLiteral("hello everyone");
        };
        runTask(h.container.read(meetingNotesProvider).ready());
        runTask(h.container.read(transcriptionModeProvider).set(TranscriptionMode::whisper));

        QMainWindow window;
        auto *shell = new HomeShell(h.container);
        window.setCentralWidget(shell);
        window.resize(430, 900);
        window.show();
        CaptureScreen *capture = shell->captureScreen();
        // Recording starts without being awaited, and the test polls the state instead.
        unawaited(capture->toggleRecording());
        auto &rec = h.container.read(recordingStateProvider);
        QTRY_VERIFY(rec.state().recording);
        const qint64 t0 = Clock::nowUs();
        // The clock reads 12.5 s after the start, and a tick records that time before the session
        // ends. The clock is reset right after.
        Clock::setOverride([t0] { return t0 + 12'500'000; });
        rec.tick();
        runTask(capture->handleEndSession());
        Clock::reset();
        // Ending the session switches the shell to the Notes tab at index 1.
        QTRY_COMPARE(shell->currentIndex(), 1);

        NoteListView *list = shell->memoriesScreen()->list();
        QTRY_COMPARE(list->shownCards().size(), 1);
        MeetingNoteCard *card = list->shownCards().first();
        QTRY_VERIFY(!card->stageText().isEmpty());
        // While the job is held, the card shows a stage and a progress value.
        QTRY_VERIFY(card->progressValue() >= 0);
        release = true;
        // Once transcription is released, the job may take up to 10 s to clear processing.
        QTRY_VERIFY_WITH_TIMEOUT(!list->shownCards().first()->note().processing(), 10000);
        card = list->shownCards().first();
        QCOMPARE(card->titleText(), QStringLiteral("Weekly sync"));
        QVERIFY(card->hasSummary());
        // The compression stage shows after the note is saved; the job's end clears it.
        QTRY_VERIFY(list->shownCards().first()->stageText().isEmpty());
        // The shell is still on the Notes tab when the job ends.
        QCOMPARE(shell->currentIndex(), 1);
        qunsetenv("NORVEL_WHISPER_MODEL_URL");
    }

    void trashAndDetailArePagesOverTheTab()
    {
        Screen s({at("a", minutesAgo(1))});
        // Search text set before opening the trash, to check it survives the round trip.
        s.screen->searchField()->setText(QStringLiteral("kept"));
        s.screen->trashButton()->click();
        auto *trash = qobject_cast<TrashScreen *>(s.nav->top());
        QVERIFY(trash);
        QVERIFY(trash->showsEmptyState());
        trash->backButton()->click();
        // Back pops the trash page, leaving the tab as the root.
        QCOMPARE(s.nav->depth(), 0);
        QCOMPARE(s.screen->searchField()->text(), QStringLiteral("kept"));

        // Opening a note pushes its detail page over the tab.
        s.screen->openNote("a");
        auto *detail = qobject_cast<NoteDetailScreen *>(s.nav->top());
        QVERIFY(detail);
        QCOMPARE(detail->noteId(), QStringLiteral("a"));
        // The detail page's close request pops it off the navigator.
        Q_EMIT detail->closeRequested();
        QCOMPARE(s.nav->depth(), 0);
    }
};

QTEST_MAIN(MemoriesScreenTest)
#include "memories_screen_test.moc"
