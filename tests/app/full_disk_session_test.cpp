#include "config/note_providers.h"
#include "core/utils/app_paths.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "coro_test.h"
#include "data/repositories/meeting_notes_notifier.h"
#include "entry_program.h"
#include "faulty_keychain.h"
#include "memory_secure_store.h"
#include "presentation/capture/capture_controller.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/mic_button.h"
#include "presentation/shared/notices/save_failure_strip.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/unsaved_notes_guard.h"
#include "question_answer.h"
#include "services/wav_reader.h"
#include "services/wav_writer.h"
#include "tmpfs_mount.h"

#include <QFile>
#include <QMainWindow>
#include <QScopeGuard>
#include <QWindow>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace norvel;
using namespace norvel::test;

// A whole session on a small real disk that fills up and is freed again: notes and a recording are
// written while it fills, the user is told, and nothing that was confirmed on disk is lost.
class FullDiskSessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
    }

    void diskFillsAndIsFreedDuringASession()
    {
        TmpfsMount disk(3 * 1024);
        NORVEL_REQUIRE_TMPFS(disk);
        qputenv("NORVEL_HOME_OVERRIDE", disk.path().toUtf8());
        auto home = qScopeGuard([] { qunsetenv("NORVEL_HOME_OVERRIDE"); });
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));

        auto container = std::make_unique<ProviderContainer>();
        QMainWindow window;
        auto *shell = new HomeShell(*container);
        window.setCentralWidget(shell);
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto &notes = container->read(meetingNotesProvider);
        auto &repo = container->read(meetingNoteRepositoryProvider);
        repo.setRetryDelays(50, 200);
        runTask(notes.ready());
        QVERIFY(repo.filePath().startsWith(disk.path()));
        int asked = 0;
        shell->quitGuard()->setAsk([&](QWidget *, QString) -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        });

        // Confirmed before the disk fills: two notes and a second of audio.
        const QString first = *runTask(notes.createNote(MeetingNote({.transcript = "first"})))->id();
        const QString second = *runTask(notes.createNote(MeetingNote({.transcript = "second"})))->id();
        runTask(repo.pendingSave());
        QVERIFY(!repo.saveFailure());
        const QString wavPath = AppPaths::documentsDir() + "/recording_1.wav";
        WavWriter recording;
        QVERIFY(recording.open(wavPath, 16000, 1, 16));
        const QByteArray tenthOfASecond(3200, '\x11');
        for (int i = 0; i < 10; ++i)
            QVERIFY(recording.write(tenthOfASecond));
        QVERIFY(recording.updateSizes());
        const qint64 confirmedFrames = WavReader::read(wavPath).frameCount();
        QCOMPARE(confirmedFrames, qint64(16000));

        const QString filler = disk.fill();

        // The recording goes on and is refused by the disk within a few buffers.
        bool refused = false;
        for (int i = 0; i < 50 && !refused; ++i)
            refused = !recording.write(tenthOfASecond) || !recording.updateSizes();
        QVERIFY(refused);
        QVERIFY(recording.errorString().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
        recording.close();

        // A new note and an edit stay in memory; the notice shows; quitting asks and keeps the window.
        const QString third = *runTask(notes.createNote(MeetingNote({.transcript = "during"})))->id();
        runTask(notes.updateNote(first, {.title = "edited while full"}));
        runTask(repo.pendingSave());
        QVERIFY(repo.saveFailure());
        QVERIFY(shell->saveFailureStrip()->isVisible());
        QVERIFY(shell->saveFailureStrip()->text().contains(QStringLiteral("the disk is full. Free some space")));
        window.close();
        QTRY_COMPARE(asked, 1);
        QVERIFY(window.isVisible());

        // Space is freed: the save is tried again by itself, the notice goes, and the next change is written.
        QVERIFY(QFile::remove(filler));
        QTRY_VERIFY(!shell->saveFailureStrip()->isVisible());
        QVERIFY(!repo.hasUnsavedChanges());
        runTask(notes.updateNote(second, {.title = "after"}));
        runTask(repo.pendingSave());
        QVERIFY(!repo.saveFailure());

        MeetingNoteRepository onDisk(QFileInfo(repo.filePath()).path());
        QCOMPARE(onDisk.listAll().size(), 3);
        QVERIFY(onDisk.getById(third));
        QCOMPARE(onDisk.getById(first)->title(), std::optional<QString>("edited while full"));
        QCOMPARE(onDisk.getById(second)->title(), std::optional<QString>("after"));
        QVERIFY(WavReader::read(wavPath).frameCount() >= confirmedFrames);

        window.close();
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(asked, 1);
        delete shell;
        container.reset();
    }

    // The disk fills while the microphone records: the session ends, and neither its note nor the notes
    // can be saved. Quitting anyway after "Keep open" keeps the recording's record, and the start after
    // space is freed makes its note and lets the record go.
    void aRecordingTheFullDiskEndedComesBack()
    {
        TmpfsMount disk(3 * 1024);
        NORVEL_REQUIRE_TMPFS(disk);
        qputenv("NORVEL_HOME_OVERRIDE", disk.path().toUtf8());
        auto home = qScopeGuard([] { qunsetenv("NORVEL_HOME_OVERRIDE"); });
        FaultyKeychainGuard keychain;
        const std::shared_ptr<SecureStoreBackend> real = keychain.keychain->real;
        runTask(real->write(PrefKeys::onboardingSeen, QStringLiteral("true")));
        runTask(real->write(PrefKeys::tutorialMainCompleted, QStringLiteral("true")));
        runTask(real->write(PrefKeys::transcriptionMode, QStringLiteral("whisper")));

        QString filler;
        QString recording;
        {
            EntryProgram p;
            QTRY_VERIFY_WITH_TIMEOUT(p.shell(), 10000);
            CaptureController &controller = p.shell()->captureScreen()->controller();
            QTRY_COMPARE(controller.mode(), TranscriptionMode::whisper);
            MicButton *mic = p.shell()->captureScreen()->micButton();
            QTest::mouseClick(mic, Qt::LeftButton, {}, mic->rect().center());
            QTRY_VERIFY_WITH_TIMEOUT(controller.recording().recording, 15000);
            QTRY_VERIFY(runTask(real->read(PrefKeys::crashRecoveryAudio)));
            recording = *runTask(real->read(PrefKeys::crashRecoveryAudio));

            filler = disk.fill();
            QTRY_VERIFY_WITH_TIMEOUT(!controller.recording().recording, 10000);
            QTRY_VERIFY(p.shell()->saveFailureStrip()->isVisible());
            QVERIFY(notesOnDisk().isEmpty());

            p.window->windowHandle()->close();
            QVERIFY(answerQuestion(p.window, QStringLiteral("keepOpen")));
            QTest::qWait(50);
            QVERIFY(p.window->isVisible());
            p.window->windowHandle()->close();
            QVERIFY(answerQuestion(p.window, QStringLiteral("quitAnyway")));
            QTRY_VERIFY(!p.window->isVisible());
        }
        QVERIFY(QFile::remove(filler));

        EntryProgram next;
        QTRY_VERIFY_WITH_TIMEOUT(next.shell(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(notesOnDisk().size(), 1, 10000);
        QCOMPARE(notesOnDisk().first().toObject().value(QStringLiteral("localAudioPath")).toString(), recording);
        QTRY_COMPARE(runTask(real->read(PrefKeys::crashRecoveryAudio)), std::nullopt);
        QTRY_COMPARE(runTask(real->read(PrefKeys::crashRecoveryParked)), std::nullopt);
    }
};

QTEST_MAIN(FullDiskSessionTest)
#include "full_disk_session_test.moc"
