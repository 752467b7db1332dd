/*
 * Checks the strip that reports a failed note save against fixed wording for each errno code. For
 * the nonzero codes it makes a real save fail at the rename step in a temporary notes folder, then
 * feeds the repository's recorded failure to the strip. The zero row builds the failure by hand
 * and makes no save. WriteFaults is shared across rows, so cleanup clears it after each one.
 */
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "data/repositories/meeting_note_repository.h"
#include "presentation/shared/notices/save_failure_strip.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace norvel;
using namespace norvel::test;

class SaveFailureStripTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Clears injected write faults after every row so none carries into the next one.
    void cleanup() { WriteFaults::clear(); }

    // The notice's words fit why the save failed (only a full disk asks for space) and name the same reason
    // as the question asked at quitting; each says that the save is tried again by itself.
    void adviceFitsTheReason_data()
    {
        QTest::addColumn<int>("error"); // 0: the note file has not been read
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("advice");
        const QString again = QStringLiteral("Norvelo tries again by itself.");
        QTest::newRow("disk full") << ENOSPC << "the disk is full"
                                   << "Free some space; " + again;
        QTest::newRow("read-only disk") << EROFS << "the notes folder is read-only"
                                        << "Make the disk writable again; " + again;
        const QString denied = "Give your user account write access to the notes folder; " + again;
        QTest::newRow("access denied") << EACCES << "Norvelo is not allowed to write to the notes folder" << denied;
        QTest::newRow("not permitted") << EPERM << "Norvelo is not allowed to write to the notes folder" << denied;
        // EIO has no advice of its own: the reason is the platform's strerror text and the advice
        // is only the retry sentence.
        QTest::newRow("input/output error") << EIO << QString::fromLocal8Bit(std::strerror(EIO)) << again;
        QTest::newRow("notes file unread")
            << 0 << "the notes file could not be read"
            << "Nothing is saved until it can be read, so the notes in it are not overwritten; " + again;
    }
    void adviceFitsTheReason()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QFETCH(QString, advice);
        std::optional<MeetingNoteRepository::SaveFailure> failure;
        QTemporaryDir dir;
        MeetingNoteRepository repo(dir.path() + QStringLiteral("/norvel_data"));
        if (error) {
            // The notes file is loaded first; the zero row shows that an unread file blocks
            // saving, so without this the save would not reach the rename step.
            runTask(repo.loadFromDisk());
            // Makes the next rename fail with the row's errno. The create below schedules a save,
            // and pendingSave waits for it.
            WriteFaults::failNext(WriteFaults::Step::Rename, error);
            repo.create(MeetingNote({.transcript = QStringLiteral("t")}));
            runTask(repo.pendingSave());
            failure = repo.saveFailure();
            QVERIFY(failure);
            QCOMPARE(failure->code, error);
        } else {
            // No save is attempted for this row; the failure is built directly with a zero code.
            failure = MeetingNoteRepository::SaveFailure{{}, true, 0};
        }
        SaveFailureStrip strip;
        strip.setFailure(failure);
        QVERIFY(!strip.isHidden());
        QCOMPARE(SaveFailureStrip::reasonText(*failure), reason);
        QCOMPARE(strip.text(), "Notes could not be saved: " + reason + ". " + advice);
        // Clearing the failure must hide the strip again.
        strip.setFailure(std::nullopt);
        QVERIFY(strip.isHidden());
    }
};

QTEST_MAIN(SaveFailureStripTest)
#include "save_failure_strip_test.moc"
