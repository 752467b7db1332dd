/*
 * Tests MemoriesController by pairing it with a scripted FakeUi and a LibraryFixture note store.
 * Each test builds a Setup, runs controller coroutines to completion with runTask, then checks
 * both the stored notes and what the fake UI recorded. Filters and the search query are changed by
 * writing the fixture container's providers directly, and this changes which selected notes the
 * controller treats as visible. Sync and demo tests also install a memory secure store and a cloud
 * account fixture before building Setup, so the controller's collaborators find them.
 */
#include "cloud_account_fixture.h"
#include "config/auth_providers.h"
#include "config/demo_note_maker.h"
#include "config/filtered_notes_notifier.h"
#include "config/notes_text_exporter.h"
#include "config/sync_providers.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "library_fixture.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "presentation/memories/library_ui.h"
#include "presentation/memories/memories_controller.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/dialog_share_sink.h"
#include "presentation/shared/pickers/share_sheet.h"
#include "recording_clipboard.h"
#include "recording_url_launcher.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

#include <stdexcept>

using namespace norvel;
using namespace norvel::test;

namespace {

// Answers the library's dialogs as scripted and records what it was asked.
struct FakeUi : LibraryUi
{
    // What askTag returns: std::nullopt plays a cancelled dialog, and any string goes through the
    // controller's own normalization.
    std::optional<QString> tagAnswer;
    // What confirmBatchDelete returns. The tests show that std::nullopt and false both leave the
    // notes in place; only true deletes.
    std::optional<bool> deleteAnswer;
    std::optional<bool> removeAnswer;
    std::function<void()> whileAsking; // runs while a dialog is open
    // One entry per confirmBatchDelete call, holding the count the controller asked about. An
    // empty list means the controller returned before asking.
    QList<int> deleteCounts;
    QStringList snacks;
    QList<Snack> snackKinds;
    QStringList opened;
    // Counts closeTagSheet calls, so a test can tell whether removing a tag everywhere closed the
    // sheet.
    int sheetCloses = 0;

    QCoro::Task<std::optional<QString>> askTag() override
    {
        // Only askTag runs the hook. It therefore fires after batchTag has started but before the
        // controller writes any tag, which lets a test change a note in that gap.
        if (whileAsking)
            whileAsking();
        co_return tagAnswer;
    }
    QCoro::Task<std::optional<bool>> confirmBatchDelete(int count) override
    {
        deleteCounts << count;
        co_return deleteAnswer;
    }
    QCoro::Task<std::optional<bool>> confirmRemoveTag(QString, int) override { co_return removeAnswer; }
    void closeTagSheet() override { ++sheetCloses; }
    void showSnack(const QString &text, Snack kind) override
    {
        snacks << text;
        snackKinds << kind;
    }
    // Returned by pickSyncLanguages. The default std::nullopt plays a dismissed language sheet.
    std::optional<QStringList> langAnswer;
    // Each pickSyncLanguages call appends the notes it was offered, so a test can check both how
    // often the sheet opened and for which notes.
    QList<QList<MeetingNote>> pickedFrom;
    QCoro::Task<std::optional<QStringList>> pickSyncLanguages(QList<MeetingNote> notes) override
    {
        pickedFrom << notes;
        co_return langAnswer;
    }
    // openNote and openTrash write into the same list, with "trash" standing for the trash page,
    // so one comparison checks both what opened and in what order.
    void openNote(const QString &id) override { opened << id; }
    void openTrash() override { opened << QStringLiteral("trash"); }
};

// The creation time comes from the id's first character code. For example, "a" is 97 minutes old
// and "b" is 98, so earlier letters sort as newer. Every note shares the same fixed updatedDate,
// so any note rewritten by the controller can be told apart from the others.
MeetingNote note(const QString &id, QStringList tags = {}, bool starred = false)
{
    return MeetingNote({.id = id,
                        .transcript = QStringLiteral("t"),
                        .tags = tags,
                        .starred = starred,
                        .createdDate = minutesAgo(id.at(0).unicode()),
                        .updatedDate = DateTime::local(2025, 1, 1)});
}

// Members are built in declaration order, so the fixture and its container, and the fake UI, exist
// before the controller is built from them.
struct Setup
{
    LibraryFixture lib;
    FakeUi ui;
    MemoriesController ctl;
    explicit Setup(const QList<MeetingNote> &notes) : lib(notes), ctl(memoriesCollaborators(*lib.container), ui) { }
    // Dereferences the looked-up note, so the id must exist in the fixture.
    QStringList tagsOf(const QString &id) { return lib.note(id)->tags(); }
};

} // namespace

class MemoriesControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row shows the rule: surrounding blanks are trimmed first, then a single leading '#' is
    // dropped. For example, "  #Work " gives "Work", "##x" gives "#x", and "# Mixed Case" keeps
    // its case and its blank.
    void normalizeTag_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("tag");
        QTest::newRow("blanks and one #") << "  #Work "
                                          << "Work";
        QTest::newRow("two # keep one") << "##x"
                                        << "#x";
        QTest::newRow("# alone") << "#"
                                 << "";
        QTest::newRow("blanks only") << "   "
                                     << "";
        QTest::newRow("no lower-casing, no trim after #") << "# Mixed Case"
                                                          << " Mixed Case";
    }
    void normalizeTag()
    {
        QFETCH(QString, typed);
        QFETCH(QString, tag);
        QCOMPARE(MemoriesController::normalizeTag(typed), tag);
    }

    // An empty tag adds nothing and selection mode stays on; a real one writes only the notes that lack it.
    void batchTagWritesOnlyNotesWithoutTheTag()
    {
        Setup s({note("a", {"Work"}), note("b"), note("c", {"x"})});
        s.ctl.selectAll();
        // The selection starts at "a", and toggling "b" and "c" adds them, so all three notes are
        // selected.
        s.ctl.enterSelection("a");
        s.ctl.toggleSelected("b");
        s.ctl.toggleSelected("c");
        // Both strings normalize to an empty tag (see normalizeTag_data), so nothing is written
        // and selection mode must stay on.
        for (const char *blank : {"#", "   "}) {
            s.ui.tagAnswer = QString::fromLatin1(blank);
            runTask(s.ctl.batchTag());
            QVERIFY(s.ctl.selectionMode());
        }
        s.ui.tagAnswer = std::nullopt; // cancelled
        runTask(s.ctl.batchTag());
        QVERIFY(s.ctl.selectionMode());

        // Note "a" already has "Work". Keeping its updatedDate shows that the controller skips
        // notes that already carry the tag instead of rewriting them.
        const DateTime untouched = *s.lib.note("a")->updatedDate();
        s.ui.tagAnswer = QStringLiteral("  #Work ");
        runTask(s.ctl.batchTag());
        QCOMPARE(s.tagsOf("a"), QStringList{"Work"});
        QCOMPARE(*s.lib.note("a")->updatedDate(), untouched);
        QCOMPARE(s.tagsOf("b"), QStringList{"Work"});
        // The tag is appended after the note's existing tags.
        QCOMPARE(s.tagsOf("c"), (QStringList{"x", "Work"}));
        // This comparison works because every note from note() starts with the same updatedDate.
        QVERIFY(s.lib.note("b")->updatedDate() != untouched);
        QVERIFY(!s.ctl.selectionMode());
    }

    // Tags a job writes while the dialog is open survive: the tag is appended to the current tags.
    void batchTagAppendsToTagsWrittenMeanwhile()
    {
        Setup s({note("a", {"old"})});
        s.ctl.enterSelection("a");
        s.ui.tagAnswer = QStringLiteral("new");
        // runTask finishes this update before askTag returns, so the note already holds "fromJob"
        // when batchTag writes.
        s.ui.whileAsking = [&] {
            runTask(s.lib.notes().updateNote("a", MeetingNote::Changes{.tags = QStringList{"old", "fromJob"}}));
        };
        runTask(s.ctl.batchTag());
        // The result keeps "fromJob", which shows the controller appends to the tags read at write
        // time, not to the ones it saw when the dialog opened.
        QCOMPARE(s.tagsOf("a"), (QStringList{"old", "fromJob", "new"}));
    }

    // The dialog counts only the visible selected notes; hidden ones stay selected but take no part.
    void batchDeleteWorksOnVisibleSelection()
    {
        // "a" and "c" are starred and "b" is not.
        Setup s({note("a", {}, true), note("b"), note("c", {}, true)});
        s.ctl.enterSelection("a");
        s.ctl.selectAll();
        QCOMPARE(s.ctl.selectedIds().size(), 3);
        // Switching on the starred-only filter hides "b" while it stays selected, as the size
        // check below relies on.
        s.lib.container->read(filterStarredProvider).toggle(); // hides "b"
        s.ui.deleteAnswer = std::nullopt;
        runTask(s.ctl.batchDelete());
        // The dialog is asked about 2 notes, not the 3 selected.
        QCOMPARE(s.ui.deleteCounts, QList<int>{2});
        QVERIFY(s.ctl.selectionMode());
        QVERIFY(!s.lib.note("a")->deletedAt());
        // false declines just as a dismissal does: nothing is deleted.
        s.ui.deleteAnswer = false;
        runTask(s.ctl.batchDelete());
        QVERIFY(!s.lib.note("a")->deletedAt());
        s.ui.deleteAnswer = true;
        runTask(s.ctl.batchDelete());
        QVERIFY(s.lib.note("a")->deletedAt() && s.lib.note("c")->deletedAt());
        QVERIFY(!s.lib.note("b")->deletedAt());
        QVERIFY(!s.ctl.selectionMode());
    }

    // Deleting a selection is one action: the notes no longer in the cloud are stored once, all of them.
    void batchDeleteStoresTheNotesNotInTheCloudOnce()
    {
        // The guard supplies an in-memory store whose written map counts writes per key.
        MemorySecureStoreGuard keychain;
        Setup s({note("a"), note("b"), note("c")});
        s.ctl.enterSelection("a");
        s.ctl.selectAll();
        s.ui.deleteAnswer = true;
        runTask(s.ctl.batchDelete());
        // The three deletions produce exactly one write to the not-uploaded key, not one per note.
        QCOMPARE(keychain.store->written.count(PrefKeys::notesNotUploaded), 1);
        QStringList listed = s.lib.container->read(notesNotUploadedProvider).state();
        // Sorted because the order of the listed ids is not part of what is checked.
        listed.sort();
        QCOMPARE(listed, (QStringList{"a", "b", "c"}));
    }

    void actionsOnAHiddenSelectionDoNothing()
    {
        // Only unstarred "a" is selected, so the starred filter hides the whole selection.
        Setup s({note("a"), note("b", {}, true)});
        s.ctl.enterSelection("a");
        s.lib.container->read(filterStarredProvider).toggle();
        s.ui.deleteAnswer = true;
        s.ui.tagAnswer = QStringLiteral("x");
        runTask(s.ctl.batchDelete());
        runTask(s.ctl.batchTag());
        // batchDelete returned before asking, since no visible note was selected.
        QVERIFY(s.ui.deleteCounts.isEmpty());
        QVERIFY(!s.lib.note("a")->deletedAt() && s.lib.note("a")->tags().isEmpty());
        // The hidden note stays selected and the mode stays on.
        QCOMPARE(s.ctl.selectedIds().size(), 1);
        QVERIFY(s.ctl.selectionMode());
    }

    void selectionFollowsTapsAndLongPresses()
    {
        Setup s({note("a"), note("b")});
        const QList<MeetingNote> v = s.ctl.visible();
        // Outside selection mode a tap opens the note.
        s.ctl.tapNote(v[0]);
        QCOMPARE(s.ui.opened, QStringList{*v[0].id()});
        // A long press starts selection mode with that note selected.
        s.ctl.longPressNote(v[0]);
        QVERIFY(s.ctl.selectionMode());
        s.ctl.tapNote(v[0]); // the last one toggled off ends the mode
        QVERIFY(!s.ctl.selectionMode());
        // A note with no id cannot be selected, so the mode stays off.
        s.ctl.longPressNote(MeetingNote({.transcript = QStringLiteral("no id")})); // nothing to select
        QVERIFY(!s.ctl.selectionMode());
        s.ctl.longPressNote(v[1]);
        s.ctl.selectAll();
        QCOMPARE(s.ctl.selectedIds().size(), 2);
        // The query matches no note, so the next selectAll, which takes only visible notes, leaves
        // the selection empty.
        s.lib.container->read(searchQueryProvider).setState(QStringLiteral("nothing matches"));
        s.ctl.selectAll(); // an empty selection keeps the mode
        QVERIFY(s.ctl.selectedIds().isEmpty());
        QVERIFY(s.ctl.selectionMode());
    }

    // A failed export says why and keeps the selection; a good one leaves selection mode.
    void batchExportFailureKeepsSelection()
    {
        Setup s({note("a")});
        s.ctl.enterSelection("a");
        s.lib.container->read(notesTextExporterProvider).shareNotesAsTextFile
            = [](QList<MeetingNote>) -> QCoro::Task<void> {
            throw std::runtime_error("disk full");
            co_return;
        };
        LogCapture log;
        runTask(s.ctl.batchExport());
        QVERIFY(s.ctl.selectionMode());
        // The snack text is "Export failed: " followed by the exception's message.
        QCOMPARE(s.ui.snacks, QStringList{"Export failed: disk full"});
        QVERIFY(s.ui.snackKinds.first() == LibraryUi::Snack::standard);
        // The same message goes to the log with a "[Memories]" prefix.
        QVERIFY(log.contains("[Memories] batch export failed: disk full"));

        QList<MeetingNote> shared;
        s.lib.container->read(notesTextExporterProvider).shareNotesAsTextFile
            = [&](QList<MeetingNote> notes) -> QCoro::Task<void> {
            shared = notes;
            co_return;
        };
        runTask(s.ctl.batchExport());
        QCOMPARE(shared.size(), 1);
        QVERIFY(!s.ctl.selectionMode());
    }

    // The share sheet's own Close button ends selection mode, as dismissing the sheet does.
    void batchExportEndsWhenTheShareSheetCloses_data()
    {
        // Each row picks one way of closing the share sheet.
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("Close button") << true;
        QTest::newRow("sheet dismissed") << false;
    }
    void batchExportEndsWhenTheShareSheetCloses()
    {
        QFETCH(bool, closeButton);
        Setup s({note("a"), note("b")});
        RecordingClipboard clipboard;
        RecordingUrlLauncher launcher;
        // The sink gets a recording clipboard and launcher, so the sheet's actions touch neither
        // the system clipboard nor a real browser.
        DialogShareSink sink(clipboard, launcher);
        s.lib.container->read(notesTextExporterProvider).shareNotesAsTextFile
            = [&](QList<MeetingNote>) -> QCoro::Task<void> {
            // The exporter returns the sink's task directly, so batchExport stays suspended until
            // the share sheet closes.
            return sink.shareFiles({QStringLiteral("/tmp/norvelo_notes.txt")}, QStringLiteral("text/plain"),
                                   QStringLiteral("Norvelo"), std::nullopt);
        };
        // A shown, active window gives the share sheet a place to open, so findChild can reach it.
        QWidget window;
        window.resize(400, 600);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        s.ctl.enterSelection("a");
        s.ctl.toggleSelected("b");
        bool done = false;
        // flagWhenDone sets done when batchExport finishes. The task is held in running while the
        // test works the sheet.
        auto running = flagWhenDone(s.ctl.batchExport(), &done);
        ShareSheet *sheet = nullptr;
        // Polls until the sheet has been created inside the window.
        QTRY_VERIFY((sheet = window.findChild<ShareSheet *>()));
        QTRY_VERIFY(sheet->isVisible());
        if (closeButton)
            sheet->button(QStringLiteral("close"))->click();
        else
            BottomSheet::of(sheet)->dismiss();
        QTRY_VERIFY(done);
        QVERIFY(!s.ctl.selectionMode());
        // Closing the sheet either way counts as a finished export, so no failure snack appears.
        QVERIFY(s.ui.snacks.isEmpty());
    }

    void removeTagEverywhereAsksFirst()
    {
        Setup s({note("a", {"x", "y"}), note("b", {"x"})});
        // Declined: both notes keep "x" and the sheet stays open.
        s.ui.removeAnswer = false;
        runTask(s.ctl.removeTagEverywhere("x", 2));
        QCOMPARE(s.tagsOf("a"), (QStringList{"x", "y"}));
        QCOMPARE(s.ui.sheetCloses, 0);
        // The filter is set to the tag about to be removed, to check that removal leaves it in
        // place.
        s.lib.container->read(filterTagProvider).set(QStringLiteral("x"));
        s.ui.removeAnswer = true;
        runTask(s.ctl.removeTagEverywhere("x", 2));
        QCOMPARE(s.tagsOf("a"), QStringList{"y"});
        QCOMPARE(s.tagsOf("b"), QStringList());
        // Confirmed: "x" is gone from both notes and the sheet closed once.
        QCOMPARE(s.ui.sheetCloses, 1);
        QCOMPARE(s.lib.container->read(filterTagProvider).state(), std::optional<QString>("x")); // filter kept
    }

    // Without a cloud document for the language the built-in sample is stored and opened.
    void demoNoteFromTheLoader()
    {
        MemorySecureStoreGuard prefs;
        CloudAccountFixture account;
        Setup s({});
        // The library is empty and the cloud fixture holds no demo document, so the built-in
        // sample is used.
        runTask(s.ctl.generateDemo());
        QCOMPARE(s.ui.snacks.last(), QStringLiteral("Demo note generated!"));
        QCOMPARE(s.ui.opened.size(), 1);
        const std::optional<MeetingNote> demo = s.lib.note(s.ui.opened[0]);
        QVERIFY(demo);
        QCOMPARE(demo->title(), DemoNoteLoader::builtInSample().title());
        QCOMPARE(s.ctl.liveCount(), 1);
        // The generating flag is cleared once the call ends.
        QVERIFY(!s.ctl.generatingDemo());

        s.lib.container->read(demoNoteMakerProvider).create
            = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        runTask(s.ctl.generateDemo());
        QCOMPARE(s.ui.snacks.last(), QStringLiteral("Demo failed. Check your AI API key.: Failed to create note"));
    }

    // The header's Sync: a dismissed sheet changes nothing; a chosen set goes to the one coordinator,
    // whose refusal is told.
    void syncAsksForLanguages()
    {
        MemorySecureStoreGuard prefs;
        CloudAccountFixture account;
        Setup s({note("a")});
        // langAnswer is still std::nullopt, so the sheet is dismissed after being offered the one
        // note, and the sync state stays idle.
        runTask(s.ctl.performSync());
        QCOMPARE(s.ui.pickedFrom.size(), 1);
        QCOMPARE(s.ui.pickedFrom[0].size(), 1);
        QCOMPARE(s.lib.container->read(syncStateProvider).state(), SyncState::idle);
        QVERIFY(s.ui.snacks.isEmpty());

        // The own-fields choice passes the sheet, and refusal now comes from the coordinator
        // because no one is signed in.
        s.ui.langAnswer = QStringList{QStringLiteral("__source__")};
        runTask(s.ctl.performSync()); // signed out: nothing goes up
        QCOMPARE(s.ui.snacks, QStringList{"Sync failed: Sign in to sync your notes"});
    }

    // Signed in, the languages chosen in the sheet are what goes up, and the snack tells the outcome.
    void syncUploadsTheChosenLanguages_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<int>("fetchFaults");
        QTest::addColumn<bool>("frenchInCloud");
        QTest::addColumn<QString>("snack");
        // The two passing rows differ only in whether "fr" is chosen, and so whether the French
        // variant reaches the cloud. The third row fails the first fetch of the notes collection
        // once with status 503.
        QTest::newRow("own fields") << QStringList{"__source__"} << 0 << false << "Sync complete (1 \u2191 1 \u2193)";
        QTest::newRow("with French") << QStringList{"__source__", "fr"} << 0 << true
                                     << "Sync complete (1 \u2191 1 \u2193)";
        QTest::newRow("fetch fails") << QStringList{"__source__", "fr"} << 1 << true << "Sync failed: ";
    }
    void syncUploadsTheChosenLanguages()
    {
        QFETCH(QStringList, chosen);
        QFETCH(int, fetchFaults);
        QFETCH(bool, frenchInCloud);
        QFETCH(QString, snack);
        MemorySecureStoreGuard prefs;
        CloudAccountFixture account;
        // Registers an account in the fake identity service so the sign-in below can succeed.
        account.identity.addAccount("a@example.test", "secret-A1", "uidA");
        Setup s({});
        // The wipe guard is read before signing in, and readyFor is awaited afterwards, so the
        // sync starts only after the guard has settled for this user.
        s.lib.container->read(crossAccountWipeGuardProvider);
        runTask(s.lib.container->read(cloudAuthProvider).signInWithEmail("a@example.test", "secret-A1"));
        QVERIFY(runTask(s.lib.container->read(crossAccountWipeGuardProvider).readyFor("uidA")));
        // The note carries a French variant beside its own transcript, so the chosen languages
        // decide what is uploaded.
        const MeetingNote stored = *runTask(s.lib.notes().createNote(
            MeetingNote({.transcript = QStringLiteral("hello"),
                         .variantsByLang = OrderedMap<NoteVariant>{
                             {QStringLiteral("fr"), NoteVariant{.transcript = QStringLiteral("bonjour")}}}})));
        if (fetchFaults > 0)
            account.cloud.addFault(
                {.match = QStringLiteral("GET /projects/norvelo-app/databases/(default)/documents/users/uidA/notes"),
                 .times = fetchFaults,
                 .status = 503});
        s.ui.langAnswer = chosen;
        runTask(s.ctl.performSync());
        QCOMPARE(s.ui.snacks.size(), 1);
        // Only the prefix is compared, because the failure text continues with the error.
        QVERIFY2(s.ui.snacks.first().startsWith(snack), qPrintable(s.ui.snacks.first()));
        QVERIFY(s.ui.snackKinds.first() == LibraryUi::Snack::floating2s);
        QCOMPARE(s.lib.container->read(syncStateProvider).state(),
                 fetchFaults > 0 ? SyncState::error : SyncState::success);
        // Reads the note's document as the fake cloud stored it, empty if nothing was written.
        const QVariantMap doc = account.cloud.plain("users/uidA/notes/" + *stored.id());
        if (fetchFaults > 0) {
            // Nothing is written over a cloud the sync could not read first.
            QVERIFY(doc.isEmpty());
            return;
        }
        QVERIFY(doc.contains("transcript"));
        QCOMPARE(doc.value("variants_by_lang").toMap().contains("fr"), frenchInCloud);
    }

    // The header count follows the list, also after the local wipe replaces it.
    void liveCountFollowsTheListAcrossARebuild()
    {
        Setup s({note("a"), note("b")});
        QCOMPARE(s.ctl.liveCount(), 2);
        // Deleting one note drops the header count from 2 to 1.
        runTask(s.lib.notes().deleteNote("a", false));
        QCOMPARE(s.ctl.liveCount(), 1);
        // Invalidating the notes provider makes the container rebuild the list. The test then
        // waits for it to exist again and to be ready.
        s.lib.container->invalidate(meetingNotesProvider);
        QTRY_VERIFY(s.lib.container->exists(meetingNotesProvider));
        runTask(s.lib.notes().ready());
        // Polled, because the count has to follow the new list once the rebuild settles.
        QTRY_COMPARE(s.ctl.liveCount(), 1);
        // Restoring "a" must raise the count to 2, which shows the controller now listens to the
        // rebuilt list.
        runTask(s.lib.notes().restoreNote("a"));
        QCOMPARE(s.ctl.liveCount(), 2);
    }
};

QTEST_MAIN(MemoriesControllerTest)
#include "memories_controller_test.moc"
