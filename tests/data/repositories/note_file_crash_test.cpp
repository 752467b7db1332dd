#include "data/repositories/note_file_store.h"
#include "log_capture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace norvel;
using namespace norvel::test;

class NoteFileCrashTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A writer child keeps saving changed lists through the atomic write and is killed at a random
    // moment; whatever it left behind must load, with every note.
    void killedWritersNeverLeaveAnUnreadableFile()
    {
        constexpr int kNotes = 200;
        QTemporaryDir dir;
        const NoteFileStore store(dir.path() + "/norvel_data");
        QList<MeetingNote> notes;
        for (int i = 0; i < kNotes; ++i)
            notes.append(
                MeetingNote({.id = QString::number(i), .transcript = QString("words %1 ").arg(i).repeated(60)}));
        QElapsedTimer w;
        w.start();
        for (int i = 0; i < 10; ++i)
            store.write(notes);
        const qint64 writeUs = w.nsecsElapsed() / 10000; // one write, in microseconds

        auto *rng = QRandomGenerator::global();
        QElapsedTimer clock;
        clock.start();
        int twinsLeft = 0;
        for (int round = 0; round < 200; ++round) {
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                // Child: no event loop and no threads, only the write path, over and over.
                QList<MeetingNote> mine = notes;
                for (quint64 n = 0;; ++n) {
                    const int i = int(n % kNotes);
                    mine[i] = mine[i].copyWith({.title = std::optional<QString>(QString("change %1").arg(n))});
                    try {
                        store.write(mine);
                    } catch (...) {
                        ::_exit(3);
                    }
                }
            }
            // Anywhere from before the first write to a few writes in.
            QThread::usleep(rng->bounded(int(std::clamp<qint64>(writeUs * 2, 1000, 8000))));
            ::kill(pid, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY2(WIFSIGNALED(status), "the writer stopped by itself");
            if (QFile::exists(store.twinPath()))
                ++twinsLeft;

            LogCapture log;
            const auto loaded = store.load();
            QVERIFY2(loaded, qPrintable(log.lines().join('\n')));
            QCOMPARE(loaded->size(), kNotes);
            QVERIFY2(!log.contains("Error loading"), qPrintable(log.lines().join('\n')));
            QVERIFY(QDir(store.folder()).entryList({"*.bad-*"}).isEmpty());
        }
        qInfo("200 kills in %lld ms (one write %lld us); %d left a twin behind", clock.elapsed(), writeUs, twinsLeft);
    }
};

QTEST_GUILESS_MAIN(NoteFileCrashTest)
#include "note_file_crash_test.moc"
