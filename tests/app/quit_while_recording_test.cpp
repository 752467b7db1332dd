#include "config/audio_providers.h"
#include "config/note_providers.h"
#include "config/recording_notifier.h"
#include "core/utils/clock.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "data/repositories/library_grouping.h"
#include "data/repositories/meeting_note_repository.h"
#include "data/repositories/meeting_notes_notifier.h"
#include "fake_audio_recorder.h"
#include "memory_secure_store.h"
#include "presentation/capture/capture_controller.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/end_session_button.h"
#include "presentation/capture/mic_button.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/norvel_app.h"
#include "question_answer.h"
#include "services/audio_service.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <cerrno>

using namespace norvel;
using namespace norvel::test;

namespace {

// The clock running from a given local time; a test moves it on.
struct RunningClock
{
    std::shared_ptr<qint64> ahead = std::make_shared<qint64>(0);

    explicit RunningClock(const DateTime &start)
    {
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        Clock::setOverride(
            [us = start.toEpochUs(), since, ahead = ahead] { return us + *ahead + since->nsecsElapsed() / 1000; });
    }
    ~RunningClock() { Clock::reset(); }
    void skip(int seconds) { *ahead += qint64(seconds) * 1'000'000; }
};

// The program's root in its window, past onboarding and the tour, recording from a microphone that
// writes a small file.
struct Program
{
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
    QMainWindow *window = new QMainWindow;

    Program()
    {
        container->overrideWith(audioServiceProvider, [](ProviderContainer &c) {
            return std::make_shared<AudioService>(c.read(audioPlatformProvider), std::make_unique<FakeAudioRecorder>());
        });
        window->setCentralWidget(new NorvelApp(*container));
        window->resize(1024, 700);
        window->show();
    }
    ~Program()
    {
        delete window;
        container.reset();
    }

    // Looked up at each use: the container may rebuild the service.
    FakeAudioRecorder &mic()
    {
        return static_cast<FakeAudioRecorder &>(container->read(audioServiceProvider).recorder());
    }
    HomeShell *shell() const { return window->findChild<HomeShell *>(); }
    CaptureScreen *capture() const { return shell()->captureScreen(); }
    MeetingNotesNotifier &notes() { return container->read(meetingNotesProvider); }
    MeetingNoteRepository &repo() { return container->read(meetingNoteRepositoryProvider); }
    bool recording() const { return capture()->controller().recording().recording; }

    bool shown()
    {
        if (!QTest::qWaitFor([&] { return shell(); }, 10000))
            return false;
        runTask(notes().ready());
        return QTest::qWaitFor([&] { return capture()->controller().mode() == TranscriptionMode::whisper; });
    }
    bool record()
    {
        MicButton *button = capture()->micButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        return QTest::qWaitFor([&] { return recording(); });
    }
    // Past the least a session lasts before it can be ended.
    bool endSession(RunningClock &clock)
    {
        clock.skip(EndSessionButton::minimumSeconds);
        container->read(recordingStateProvider).tick();
        EndSessionButton *button = capture()->endSessionButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        return QTest::qWaitFor([&] { return !recording(); });
    }
    // The quit question, answered with the button of that text.
    bool answer(const QString &key) { return answerQuestion(window, key); }
    QList<MeetingNote> recovered()
    {
        QList<MeetingNote> out;
        for (const MeetingNote &n : notes().state().value())
            if (n.tags().contains(QStringLiteral("recovered")))
                out << n;
        return out;
    }
};

} // namespace

// Closing the window during a recording, through the program's root on a microphone without sound.
class QuitWhileRecordingTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<MemorySecureStoreGuard> m_store;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
    }
    void init()
    {
        QVERIFY(m_home.isValid());
        qputenv("NORVEL_HOME_OVERRIDE", m_home.path().toUtf8());
        m_store = std::make_unique<MemorySecureStoreGuard>();
        m_store->store->entries.insert(PrefKeys::onboardingSeen, QStringLiteral("true"));
        m_store->store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        m_store->store->entries.insert(PrefKeys::transcriptionMode, QStringLiteral("whisper"));
    }
    void cleanup()
    {
        WriteFaults::clear();
        Clock::reset();
        m_store.reset();
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
    }

    // The notes cannot be saved: quitting asks first and stops nothing; "Keep open" leaves the recording
    // running. Quitting anyway keeps it for the next start, which dates its note when it was recorded.
    void quittingAsksBeforeTheRecordingStops()
    {
        const DateTime began = DateTime::local(2026, 1, 15, 10, 0);
        QString path;
        {
            RunningClock clock(began);
            Program p;
            QVERIFY(p.shown());
            QVERIFY(p.record());
            path = p.mic().lastPath;
            WriteFaults::failEvery(WriteFaults::Step::Write, ENOSPC);
            runTask(p.notes().createNote(MeetingNote({.transcript = "written while the disk is full"})));
            runTask(p.repo().pendingSave());
            QVERIFY(p.repo().saveFailure());

            p.window->windowHandle()->close();
            QVERIFY(p.answer(QStringLiteral("keepOpen")));
            QTest::qWait(100);
            QVERIFY(p.window->isVisible());
            QVERIFY(p.recording());
            QVERIFY(!p.mic().calls.contains(QStringLiteral("stop")));

            p.window->windowHandle()->close();
            QVERIFY(p.answer(QStringLiteral("quitAnyway")));
            QTRY_VERIFY(!p.window->isVisible());
            QVERIFY(!p.mic().recording);
        }
        WriteFaults::clear();

        RunningClock clock(DateTime::local(2026, 3, 2, 9, 0));
        Program next;
        QVERIFY(next.shown());
        QTRY_COMPARE(next.recovered().size(), 1);
        const MeetingNote note = next.recovered().first();
        QCOMPARE(note.localAudioPath(), std::optional<QString>(path));
        QVERIFY(qAbs(note.recordedAt()->toEpochUs() - began.toEpochUs()) < 60'000'000);
        QCOMPARE(LibraryGrouping::monthKeyOf(note, DateTime::nowLocal()), QStringLiteral("2026-01"));
    }

    // A recording whose note could not be made is kept for the next start, and the recording after it in
    // the same run does not take its place.
    void aRecordingKeptAsideOutlivesTheNextOne()
    {
        RunningClock clock(DateTime::local(2026, 1, 15, 10, 0));
        QString first;
        {
            Program p;
            QVERIFY(p.shown());
            QVERIFY(p.record());
            first = p.mic().lastPath;
            p.repo().setCreateFailureForTesting(QStringLiteral("the note file cannot be read"));
            QVERIFY(p.endSession(clock));
            QVERIFY(p.notes().state().value().isEmpty());
            p.repo().setCreateFailureForTesting(std::nullopt);

            QVERIFY(p.record());
            QVERIFY(p.mic().lastPath != first);
            QVERIFY(p.endSession(clock));
            QTRY_COMPARE(p.notes().state().value().size(), 1);
            p.window->windowHandle()->close();
            QTRY_VERIFY(!p.window->isVisible());
        }
        Program next;
        QVERIFY(next.shown());
        QTRY_COMPARE(next.recovered().size(), 1);
        QCOMPARE(next.recovered().first().localAudioPath(), std::optional<QString>(first));
        QCOMPARE(next.notes().state().value().size(), 2);
    }

    // Quitting ends the recording and keeps it for the next start. When the save after that fails and
    // the user keeps the window open, the next recording of the same run does not take its place.
    void aRecordingKeptAtQuitOutlivesTheNextOne()
    {
        RunningClock clock(DateTime::local(2026, 1, 15, 10, 0));
        QString first;
        {
            Program p;
            QVERIFY(p.shown());
            QVERIFY(p.record());
            first = p.mic().lastPath;
            // Once the recording has ended for quitting, a change comes that the disk no longer takes.
            RecordingNotifier &recorder = p.container->read(recordingStateProvider);
            bool changedAfterTheStop = false;
            connect(&recorder, &NotifierBase::changed, p.window, [&] {
                if (recorder.state().recording || changedAfterTheStop)
                    return;
                changedAfterTheStop = true;
                WriteFaults::failEvery(WriteFaults::Step::Write, ENOSPC);
                p.repo().create(MeetingNote({.transcript = "written while the disk is full"}));
            });
            p.window->windowHandle()->close();
            QVERIFY(p.answer(QStringLiteral("keepOpen")));
            QTest::qWait(100);
            QVERIFY(changedAfterTheStop);
            QVERIFY(p.window->isVisible());
            QVERIFY(!p.recording());
            WriteFaults::clear();

            QVERIFY(p.record());
            QVERIFY(p.mic().lastPath != first);
            QVERIFY(p.endSession(clock));
            QTRY_COMPARE(p.notes().state().value().size(), 2);
            p.window->windowHandle()->close();
            QTRY_VERIFY(!p.window->isVisible());
        }
        Program next;
        QVERIFY(next.shown());
        QTRY_COMPARE(next.recovered().size(), 1);
        QCOMPARE(next.recovered().first().localAudioPath(), std::optional<QString>(first));
        QCOMPARE(next.notes().state().value().size(), 3);
    }
};

QTEST_MAIN(QuitWhileRecordingTest)
#include "quit_while_recording_test.moc"
