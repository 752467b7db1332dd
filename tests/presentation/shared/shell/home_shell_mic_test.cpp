#include "config/note_providers.h"
#include "config/processing_providers.h"
#include "config/recording_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "core/utils/app_paths.h"
#include "core/utils/deployment.h"
#include "core/utils/formatters.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "core/utils/secure_storage.h"
#include "coro_test.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/end_session_button.h"
#include "presentation/capture/mic_button.h"
#include "presentation/capture/waveform_visualizer.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/shell/home_shell.h"
#include "queued_recording_jobs.h"
#include "services/recording_job.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

const char *const kSpeech
    = "Good morning everyone. Today we review the budget for the spring launch, then the hiring plan for the "
      "support team. Ana will send the notes on Friday, and Ben will book the room for the design review next "
      "week. Please bring your questions about the new office and the travel policy to the meeting.";

// The home shell as the program shows it, with a queue whose jobs only say that they came.
struct Program
{
    ProviderContainer container;
    QList<RecordingJob> jobs;
    QMainWindow window;
    HomeShell *shell;

    Program()
    {
        catchRecordingJobs(container, jobs);
        shell = new HomeShell(container);
        window.setCentralWidget(shell);
        window.resize(430, 900);
        window.show();
    }
    RecordingNotifier &rec() { return container.read(recordingStateProvider); }
};

// The notes as written to the note file, once the coalesced save has run.
QJsonArray notesOnDisk()
{
    QFile f(AppPaths::appSupportDir() + QStringLiteral("/norvel_data/norvel_notes.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

QStringList tags(const QJsonObject &note)
{
    QStringList out;
    for (const QJsonValue &v : note.value(QStringLiteral("tags")).toArray())
        out << v.toString();
    return out;
}

} // namespace

// The Record tab with the real recorder on the virtual microphone and the real keychain.
class HomeShellMicTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_speech;

    void playSpeech(QProcess &play)
    {
        play.start(QStringLiteral("paplay"), {QStringLiteral("--device=norvel_speaker"), m_speech});
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("NORVEL_KEYCHAIN_SERVICE",
                ("norvel-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces)).toUtf8());
        // The Record tab starts the speech-model download in the on-device mode: keep it off the internet.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
        m_speech = m_dir.filePath(QStringLiteral("speech.wav"));
        QCOMPARE(QProcess::execute(QStringLiteral("espeak-ng"),
                                   {QStringLiteral("-w"), m_speech, QString::fromUtf8(kSpeech)}),
                 0);
    }

    // Each case in its own folders, with the tour done and the on-device mode stored.
    void init()
    {
        const QString home = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        qputenv("NORVEL_HOME_OVERRIDE", home.toLocal8Bit());
        runTask(secureStorage().deleteAll());
        runTask(secureStorage().write(PrefKeys::tutorialMainCompleted, QStringLiteral("true")));
        runTask(secureStorage().write(PrefKeys::transcriptionMode, QStringLiteral("whisper")));
    }

    // Press the microphone, watch the timer and the waveform while speech plays, end the session from 10 s:
    // one pending note in the note file, one job queued, and the Notes tab shown.
    void speechEndsAsOnePendingNote()
    {
        Program p;
        QVERIFY(QTest::qWaitForWindowExposed(&p.window));
        QTRY_VERIFY(p.container.read(transcriptionModeProvider).isLoaded());
        CaptureScreen *capture = p.shell->captureScreen();

        struct Seen
        {
            int seconds;
            QString timer;
            QString button;
            bool ready;
        };
        QList<Seen> seen;
        QList<QList<double>> waves;
        QObject::connect(&p.rec(), &NotifierBase::changed, &p.window, [&] {
            const RecordingState &s = p.rec().state();
            if (!s.recording)
                return;
            if (seen.isEmpty() || seen.last().seconds != s.elapsedSeconds)
                seen.append({s.elapsedSeconds, capture->timerLabel()->text(), capture->endSessionButton()->text(),
                             capture->endSessionButton()->isReady()});
            waves.append(capture->waveform()->amplitudes());
        });

        MicButton *mic = capture->micButton();
        QTest::mouseClick(mic, Qt::LeftButton, {}, mic->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(p.rec().state().recording, 10000);
        QProcess play;
        playSpeech(play);
        QTRY_VERIFY_WITH_TIMEOUT(p.rec().state().elapsedSeconds >= 10, 20000);
        QVERIFY(capture->waveform()->isVisible());
        QTest::mouseClick(capture->endSessionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(p.shell->currentIndex(), 1, 10000);
        play.kill();
        play.waitForFinished();

        // The timer counted the seconds, and the button held back until 10 s ("7s until ready" at 3 s).
        QVERIFY(!seen.isEmpty() && seen.first().seconds < 10 && seen.last().seconds >= 10);
        for (const Seen &s : std::as_const(seen)) {
            QCOMPARE(s.timer, formatBufferDuration(s.seconds));
            QCOMPARE(s.ready, s.seconds >= 10);
            QCOMPARE(s.button,
                     s.seconds >= 10 ? QStringLiteral("End Session & Save")
                                     : QStringLiteral("\u2068%1\u2069s until ready").arg(10 - s.seconds));
        }
        // The speech moved the bars: many different windows, loud ones among them.
        QSet<QString> distinct;
        double loudest = 0;
        for (const QList<double> &w : std::as_const(waves)) {
            QStringList parts;
            for (double v : w) {
                parts << QString::number(v, 'f', 1);
                loudest = std::max(loudest, v);
            }
            distinct.insert(parts.join(QLatin1Char(',')));
        }
        QVERIFY2(distinct.size() >= 10, qPrintable(QString::number(distinct.size())));
        QVERIFY2(loudest > 12, qPrintable(QString::number(loudest)));

        QTRY_COMPARE(notesOnDisk().size(), 1);
        const QJsonObject note = notesOnDisk().first().toObject();
        QCOMPARE(tags(note), QStringList{QStringLiteral("recording")});
        QVERIFY(note.value(QStringLiteral("processing")).toBool());
        const QString audio = note.value(QStringLiteral("localAudioPath")).toString();
        // PulseAudio buffering: allow about 2 s less audio than the timer showed.
        QVERIFY2(audio.endsWith(QStringLiteral(".wav")) && QFileInfo(audio).size() > 16000 * 2 * 8,
                 qPrintable(audio + QStringLiteral(" ") + QString::number(QFileInfo(audio).size())));
        QTRY_COMPARE(p.jobs.size(), 1);
        QCOMPARE(p.jobs.first().noteId, note.value(QStringLiteral("id")).toString());
        QCOMPARE(p.jobs.first().mode, TranscriptionMode::whisper);
        QCOMPARE(p.jobs.first().audioPath, std::optional<QString>(audio));
        QVERIFY(!p.rec().state().recording);
    }

    // A program killed while recording leaves its breadcrumbs; the next start makes the recovered note and
    // queues its job.
    void killedRecordingIsRecoveredAtTheNextStart()
    {
        QProcess program;
        program.start(QStringLiteral(NORVEL_BINARY_DIR "/tests/shell_record_helper"));
        QElapsedTimer t;
        t.start();
        while (!program.canReadLine() && program.state() != QProcess::NotRunning && t.elapsed() < 20000)
            program.waitForReadyRead(100);
        const QString line = QString::fromUtf8(program.readLine()).trimmed();
        QVERIFY2(line.startsWith(QStringLiteral("STARTED ")), qPrintable(line + program.readAllStandardError()));
        const QString path = line.mid(8);
        QProcess play;
        playSpeech(play);
        QTest::qWait(12500); // past the 10-second breadcrumb, with time for the keychain to store it
        program.kill();
        QVERIFY(program.waitForFinished(5000));
        play.kill();
        play.waitForFinished();
        QVERIFY(QFileInfo::exists(path));

        Program p;
        QTRY_COMPARE_WITH_TIMEOUT(notesOnDisk().size(), 1, 10000);
        const QJsonObject note = notesOnDisk().first().toObject();
        QCOMPARE(tags(note), QStringList{QStringLiteral("recovered")});
        // Its length is the audio's, not the last breadcrumb's 10 s: the file holds 16-bit mono samples
        // behind a 44-byte head whose sizes the kill left unwritten.
        const double seconds = double((QFileInfo(path).size() - 44) / 2) / 16000;
        QVERIFY(seconds > 0);
        QCOMPARE(note.value(QStringLiteral("duration_seconds")).toDouble(), seconds);
        QCOMPARE(note.value(QStringLiteral("transcript")).toString(),
                 QStringLiteral("Recovered recording \u2014 %1s").arg(wholeSeconds(seconds)));
        QVERIFY2(QRegularExpression(QStringLiteral("^Recovered recording \\d{1,2}/\\d{1,2} \\d{1,2}:\\d\\d$"))
                     .match(note.value(QStringLiteral("title")).toString())
                     .hasMatch(),
                 qPrintable(note.value(QStringLiteral("title")).toString()));
        QVERIFY(note.value(QStringLiteral("processing")).toBool());
        QCOMPARE(note.value(QStringLiteral("localAudioPath")).toString(), path);
        QTRY_COMPARE(p.jobs.size(), 1);
        QCOMPARE(p.jobs.first().noteId, note.value(QStringLiteral("id")).toString());
        QCOMPARE(p.jobs.first().mode, TranscriptionMode::whisper);
        QCOMPARE(p.jobs.first().audioPath, std::optional<QString>(path));
        QTRY_COMPARE(SnackBar::current(p.shell) ? SnackBar::current(p.shell)->text() : QString(),
                     QStringLiteral("Interrupted recording recovered and processing"));
        // Consumed once the note is on disk: a further start recovers nothing.
        QTRY_COMPARE(runTask(secureStorage().read(PrefKeys::crashRecoveryAudio)), std::nullopt);
    }
};

QTEST_MAIN(HomeShellMicTest)
#include "home_shell_mic_test.moc"
