/*
 * Runs as two processes. With the home variable set, main hands over to a child that queues a
 * whisper job whose transcription waits forever. The parent kills that child once the note file
 * shows the job underway. It then opens the same home in a fresh harness and checks that the note
 * comes back as interrupted, not processing, with the runner idle. The note file on disk is the
 * only state the two processes share.
 */
#include "config/note_providers.h"
#include "config/processing_providers.h"
#include "core/utils/app_paths.h"
#include "coro_test.h"
#include "processing_harness.h"
#include "services/recording_job.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Its presence in the environment marks the child; its value is the home directory both processes
// use.
const char *kChildHome = "NORVEL_PIPELINE_CHILD_HOME";

QString noteFile(const QString &home)
{
    return home + "/support/norvel_data/norvel_notes.json";
}

// The program to be killed: a pending note whose whisper chunk never finishes.
int runChild()
{
    ProcessingHarness h(true, qEnvironmentVariable(kChildHome));
    // Transcription answers only when cancelled, so the job stays in its first chunk until the
    // process dies.
    h.services->onTranscribe = [](QString, QString, CancelToken cancel) -> QCoro::Task<QString> {
        auto hang = hangUntilCancelled(cancel);
        co_await std::move(hang);
        co_return QString();
    };
    QDir().mkpath(AppPaths::documentsDir());
    const QString wav = ProcessingHarness::writeWav(AppPaths::documentsDir() + "/recording_1.wav", 2.0);
    const QString id
        = h.createPendingNote(MeetingNote({.transcript = "", .durationSeconds = 2.0, .localAudioPath = wav}));
    h.runner().setTimeScaleForTesting(1000.0);
    h.runner().enqueue(RecordingJob(id, wav, TranscriptionMode::whisper, "English", "en", "", 2));
    // The child stays in its event loop until it is killed; it never returns on its own.
    return QCoreApplication::exec();
}

} // namespace

class BackgroundProcessingRestartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Killed in the middle of a job, the program shows the note as interrupted at the next start.
    void killedJobIsInterruptedAtNextStart()
    {
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildHome, home.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Polls the note file for up to 30 s until the stage text shows the chunk in progress, so
        // the kill lands mid-job.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile f(noteFile(home.path()));
                return f.open(QIODevice::ReadOnly) && f.readAll().contains("Transcribing chunk 1/1");
            }(),
            30000);
        // A hard kill gives the child no chance to mark the job itself; the next start has to find
        // it.
        child.kill();
        QVERIFY(child.waitForFinished());

        // A second harness over the same home stands for the next start.
        ProcessingHarness h(true, home.path());
        const auto notes = h.container.read(meetingNoteRepositoryProvider).listAll();
        QCOMPARE(notes.size(), 1);
        QVERIFY(!notes[0].processing());
        QCOMPARE(notes[0].processingStage(), QString("Interrupted — tap to retry"));
        QVERIFY(h.idle());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // In the child, the test runner never starts.
    if (qEnvironmentVariableIsSet(kChildHome))
        return runChild();
    BackgroundProcessingRestartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "background_processing_restart_test.moc"
