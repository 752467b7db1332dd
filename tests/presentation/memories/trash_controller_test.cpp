/*
 * Tests TrashController against a LibraryFixture library and a fake UI that records confirmations
 * and snack messages instead of showing them. The controller lists trashed notes, restores them,
 * deletes one or all for good together with their audio files, and keeps a secure-store list of
 * notes the cloud lacks. Slow cloud deletions are put in through `cloudNoteDeleterProvider` so
 * that a restore can land while Empty trash is still running. The last test checks that the
 * controller follows a rebuilt note list after the provider is invalidated.
 */
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "library_fixture.h"
#include "memory_secure_store.h"
#include "presentation/memories/trash_controller.h"
#include "presentation/memories/trash_ui.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Stands in for the dialogs and snack bar. Each confirmation is logged as "title | line" and
// answered with `answer`, and each snack text is logged.
struct FakeTrashUi : TrashUi
{
    bool answer = true;
    QStringList asked;
    QStringList snacks;
    QCoro::Task<bool> confirmDestructive(QString title, QString line) override
    {
        asked << title + QStringLiteral(" | ") + line;
        co_return answer;
    }
    void showSnack(const QString &text) override { snacks << text; }
};

// A trashed note deleted `minutes` ago, with a fixed update time so a restore can be checked for
// not touching it. The title defaults to "T", and passing nullopt leaves it untitled.
MeetingNote trashed(const QString &id, int minutes, std::optional<QString> audio = std::nullopt,
                    std::optional<QString> title = QStringLiteral("T"))
{
    return MeetingNote({.id = id,
                        .transcript = QStringLiteral("t"),
                        .title = title,
                        .localAudioPath = audio,
                        .updatedDate = DateTime::local(2025, 1, 2, 3, 4, 5),
                        .deletedAt = minutesAgo(minutes)});
}

// Note ids in list order, with an empty string for a note that has no id.
QStringList ids(const QList<MeetingNote> &notes)
{
    QStringList out;
    for (const MeetingNote &n : notes)
        out << n.id().value_or(QString());
    return out;
}

} // namespace

class TrashControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restoreKeepsUpdatedDate()
    {
        // Two trashed notes deleted 90 and 5 minutes ago, plus one live note that must never
        // appear in the trash list.
        LibraryFixture lib({trashed("old", 90), trashed("new", 5), MeetingNote({.id = "live", .transcript = "t"})});
        FakeTrashUi ui;
        TrashController ctl(trashCollaborators(*lib.container), ui);
        // The live note is left out, and the note deleted 5 minutes ago comes before the one
        // deleted 90 minutes ago.
        QCOMPARE(ids(ctl.trashed()), (QStringList{"new", "old"})); // newest deletion first
        ctl.restore(ctl.trashed().first());
        QCOMPARE(ui.snacks, QStringList{"Note restored"});
        const auto n = lib.note("new");
        QVERIFY(!n->deletedAt());
        // Restoring clears `deletedAt` but leaves the update time as it was.
        QCOMPARE(*n->updatedDate(), DateTime::local(2025, 1, 2, 3, 4, 5));
        QCOMPARE(ids(ctl.trashed()), QStringList{"old"});
    }

    void cancellingEitherSheetChangesNothing()
    {
        QString audio;
        LibraryFixture lib([&] {
            audio = LibraryFixture::makeAudio("recording_1.wav");
            // Untitled, so the permanent-delete prompt names it "Untitled Meeting".
            return QList<MeetingNote>{trashed("a", 3, audio, std::nullopt)};
        });
        FakeTrashUi ui;
        // Every confirmation is declined.
        ui.answer = false;
        TrashController ctl(trashCollaborators(*lib.container), ui);
        runTask(ctl.deletePermanently(ctl.trashed().first()));
        runTask(ctl.emptyTrash());
        QCOMPARE(ui.asked,
                 (QStringList{"Delete permanently | Untitled Meeting",
                              "Empty trash | Permanently delete all trashed notes?"}));
        // A declined action shows no snack, and both the note and its audio file survive.
        QVERIFY(ui.snacks.isEmpty());
        QVERIFY(lib.note("a"));
        QVERIFY(QFile::exists(audio));
    }

    void deleteOneAndEmptyRemoveNotesAndAudio()
    {
        QStringList audio;
        LibraryFixture lib([&] {
            QList<MeetingNote> notes;
            // Notes n0 to n4 were trashed 1 to 5 minutes ago, each with its own audio file.
            for (int i = 0; i < 5; ++i) {
                audio << LibraryFixture::makeAudio(QStringLiteral("recording_%1.wav").arg(i + 1));
                notes << trashed(QStringLiteral("n%1").arg(i), i + 1, audio.last());
            }
            return notes << MeetingNote({.id = "live", .transcript = "t"});
        });
        FakeTrashUi ui;
        TrashController ctl(trashCollaborators(*lib.container), ui);
        runTask(ctl.deletePermanently(lib.note("n0").value()));
        QCOMPARE(ui.snacks, QStringList{"Note permanently deleted"});
        // A permanent delete removes the note's audio file as well as the note.
        QVERIFY(!lib.note("n0") && !QFile::exists(audio[0]));
        runTask(ctl.emptyTrash());
        QCOMPARE(ui.snacks.last(), QStringLiteral("Trash emptied"));
        QVERIFY(ctl.trashed().isEmpty());
        for (const QString &a : audio)
            QVERIFY2(!QFile::exists(a), qPrintable(a));
        // Only the live note remains.
        QCOMPARE(lib.repo().listAll().size(), 1); // the library is unchanged
    }

    // A note restored while Empty trash runs keeps its audio; the page refuses actions meanwhile.
    void restoreDuringEmptyTrashKeepsAudio()
    {
        QString a, r;
        LibraryFixture lib([&] {
            a = LibraryFixture::makeAudio("recording_1.wav");
            r = LibraryFixture::makeAudio("recording_2.wav");
            return QList<MeetingNote>{trashed("a", 5, a), trashed("r", 4, r)};
        });
        // Cloud deletions take a while, as they do over the network.
        lib.container->read(cloudNoteDeleterProvider).deleteNote
            = [](QString) -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(40)); };
        FakeTrashUi ui;
        TrashController ctl(trashCollaborators(*lib.container), ui);
        bool done = false;
        // Runs Empty trash without waiting, so the test can act while it is in progress.
        auto running = flagWhenDone(ctl.emptyTrash(), &done);
        // The controller reports busy while the cloud deletions are pending.
        QTRY_VERIFY(ctl.busy());
        ctl.restore(lib.note("r").value()); // refused by the page
        QVERIFY(lib.note("r")->deletedAt());
        // Restored through the notes store, not the controller, so the busy refusal does not
        // apply.
        runTask(lib.notes().restoreNote("r")); // e.g. from another view
        QTRY_VERIFY(done);
        QVERIFY(!ctl.busy());
        QVERIFY(!lib.note("a") && !QFile::exists(a));
        QVERIFY(lib.note("r") && !lib.note("r")->deletedAt());
        // The audio of the note that came back is not deleted with the rest.
        QVERIFY(QFile::exists(r));
    }

    // The list of notes the cloud does not hold is stored once per action, and names only notes on this
    // device: a note deleted for good leaves it, a note restored while the trash is emptied joins it.
    void eachActionStoresTheNotesNotInTheCloudOnce()
    {
        // Puts an in-memory store in place of the keychain, recording writes, removals and
        // entries.
        MemorySecureStoreGuard keychain;
        // "purged-earlier" has no note on this device, and "one" and "a" are trashed notes that
        // will be deleted.
        keychain.store->entries.insert(PrefKeys::notesNotUploaded, R"(["purged-earlier","live","one","a"])");
        LibraryFixture lib({trashed("one", 6), trashed("a", 5), trashed("b", 4), trashed("r", 3),
                            MeetingNote({.id = "live", .transcript = "t"})});
        lib.container->read(cloudNoteDeleterProvider).deleteNote
            = [](QString) -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(40)); };
        FakeTrashUi ui;
        TrashController ctl(trashCollaborators(*lib.container), ui);
        // Counts every write or removal of the key, to prove each action stores the list once.
        const auto stores = [&keychain] {
            return (keychain.store->written + keychain.store->removed).count(PrefKeys::notesNotUploaded);
        };
        // Reads the stored JSON array back as a list of ids.
        const auto listed = [&keychain] {
            QStringList ids;
            for (const QJsonValue &v :
                 QJsonDocument::fromJson(keychain.store->entries.value(PrefKeys::notesNotUploaded).toUtf8()).array())
                ids << v.toString();
            return ids;
        };

        runTask(ctl.deletePermanently(lib.note("one").value()));
        QCOMPARE(stores(), 1);
        // Deleting "one" drops both it and "purged-earlier", leaving "live" and "a", in one write.
        QCOMPARE(listed(), (QStringList{"live", "a"}));

        bool done = false;
        auto running = flagWhenDone(ctl.emptyTrash(), &done);
        QTRY_VERIFY(ctl.busy());
        runTask(lib.notes().restoreNote("r"));
        QTRY_VERIFY(done);
        QCOMPARE(stores(), 2);
        // Emptying deletes "a" and "b" for good, and "r", restored meanwhile, is added, all in a
        // single second store.
        QCOMPARE(listed(), (QStringList{"live", "r"}));
    }

    // The local wipe replaces the note list: the page follows the new one and acts on it.
    void followsTheListTheWipeBuilds()
    {
        LibraryFixture lib({trashed("a", 5)});
        FakeTrashUi ui;
        TrashController ctl(trashCollaborators(*lib.container), ui);
        // Records each `changed` signal, so the test can see that the controller noticed the
        // rebuilt list.
        QSignalSpy changed(&ctl, &TrashController::changed);
        // Rebuilds the note list, as the local wipe does.
        lib.container->invalidate(meetingNotesProvider);
        QTRY_VERIFY(!changed.isEmpty());
        changed.clear();
        runTask(lib.notes().restoreNote("a")); // on the new list
        // A change made on the new list still reaches the controller, so it is no longer tied to
        // the old one.
        QVERIFY(!changed.isEmpty());
        QVERIFY(ctl.trashed().isEmpty());
    }
};

QTEST_MAIN(TrashControllerTest)
#include "trash_controller_test.moc"
