#include "cloud_ai_harness.h"
#include "config/ai_providers.h"
#include "config/audio_providers.h"
#include "config/auth_providers.h"
#include "config/note_providers.h"
#include "config/whisper_providers.h"
#include "core/utils/app_paths.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "coro_test.h"
#include "processing_harness.h"
#include "services/app_version_service.h"
#include "services/audio_service.h"
#include "services/cloud_auth.h"
#include "services/recording_job.h"
#include "services/usage_service.h"
#include "whisper_test_model.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include <limits>

using namespace norvel;
using namespace norvel::test;

namespace {

const QString kProxyPath = QStringLiteral("/fn/geminiProxy");
// Short: the generated test model decodes to its token cap, with temperature fallback, whatever it hears.
const QString kSpoken = QStringLiteral("Budget review on Friday.");

QString analysisJson()
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{
                          {"title", "Budget review"},
                          {"summary", "The review moves to Friday."},
                          {"tags", QJsonArray{"budget"}},
                          {"category", "standup"},
                          {"points", QJsonArray{QJsonObject{{"type", "action"}, {"text", "Ana sends the notes"}}}},
                          {"participants", QJsonArray{"Ana"}},
                      })
            .toJson(QJsonDocument::Compact));
}

using Stages = QList<QPair<QString, double>>;

// Stage texts with their progress, in the order the note showed them (-1: no progress).
void compareStages(const Stages &seen, const Stages &expected)
{
    // Both lists are rendered as "text @ progress" with two decimals, so a mismatch prints whole
    // readable lines and progress values that agree to two decimals compare equal; -1 renders as
    // "-1.00".
    QStringList a, b;
    for (const auto &[text, progress] : seen)
        a << QStringLiteral("%1 @ %2").arg(text).arg(progress, 0, 'f', 2);
    for (const auto &[text, progress] : expected)
        b << QStringLiteral("%1 @ %2").arg(text).arg(progress, 0, 'f', 2);
    QCOMPARE(a, b);
}

// Wraps text as {result: {text, tier}}; the tier "standard" is what the analysed note later
// reports as its aiTier.
HttpResponse proxyAnswer(const QString &text)
{
    return HttpResponse::json(QJsonObject{{"result", QJsonObject{{"text", text}, {"tier", "standard"}}}});
}

} // namespace

// The whole road with real parts: speech played into the virtual microphone, the recorder, the job with
// whisper.cpp or the cloud path, the AI client against a local stand-in of the cloud function, and the
// note file.
class RecordingJobMicTest : public QObject
{
    Q_OBJECT

    QString m_speech;
    std::unique_ptr<ProcessingHarness> h;
    std::unique_ptr<CloudAiHarness> m_ai;
    // Data objects of the proxy requests in arrival order; init clears them so each test counts
    // only its own requests.
    QList<QJsonObject> m_requests;
    // While true the route answers every request with 503 UNAVAILABLE, processAudio included.
    bool m_aiDown = false;

    // Records while espeak-ng's speech plays into the virtual microphone; the recording's path.
    QString record(bool wav)
    {
        // record(true) asks the audio service for a WAV recording and record(false) for an M4A;
        // the tests check the file extension.
        auto &audio = h->container.read(audioServiceProvider);
        runTask(audio.startRecording(wav));
        QProcess play;
        play.start("paplay", {"--device=norvel_speaker", m_speech});
        // QVERIFY inside a lambda: on failure it returns from the lambda, not from record, which
        // must return a QString; the failure is still logged and the caller's own checks follow.
        [&] { QVERIFY(play.waitForFinished(30000)); }();
        // A short wait after playback ends, before recording stops.
        QTest::qWait(300);
        const auto path = runTask(audio.stopRecording());
        [&] { QVERIFY(path && QFile::exists(*path)); }();
        // An empty path when stopRecording gave none, so the caller's extension check fails.
        return path.value_or(QString());
    }

    // A pending note naming the recorded file and its length, with an empty transcript for the job
    // to fill.
    QString pendingNote(const QString &audio, int seconds)
    {
        return h->createPendingNote(
            MeetingNote({.transcript = "", .durationSeconds = double(seconds), .localAudioPath = audio}));
    }

    // The usage record of this month in the cloud, once the counts have been written there.
    QVariantMap cloudUsage() { return m_ai->cloud->plain("users/uid-1/usage/" + MonthlyUsage::currentMonthKey()); }

    // Runs the job with English as name and en as code and no live transcript, waiting up to 240 s
    // because real transcription and the local server are involved.
    void runJob(const QString &id, const QString &audio, TranscriptionMode mode, int seconds)
    {
        h->runner().enqueue(RecordingJob(id, audio, mode, "English", "en", "", seconds));
        QTRY_VERIFY_WITH_TIMEOUT(h->idle(), 240000);
    }

    // Waits for the repository's pending save and then reads the notes JSON straight from disk, so
    // checks see what was persisted rather than the note in memory; empty when the file cannot be
    // opened.
    QString savedNoteFile()
    {
        runTask(h->container.read(meetingNoteRepositoryProvider).pendingSave());
        QFile f(AppPaths::appSupportDir() + "/norvel_data/norvel_notes.json");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_speech = QDir::temp().filePath("norvel_pipeline_speech.wav");
        // espeak-ng writes the speech to a WAV once for all tests; a non-zero exit fails the whole
        // run at the start.
        QCOMPARE(QProcess::execute("espeak-ng", {"-w", m_speech, kSpoken}), 0);
    }

    void init()
    {
        h = std::make_unique<ProcessingHarness>(false);
        // Tests run side by side, often beside other work: ggml's threads spin while they wait, so more than
        // one is many times slower on a busy machine.
        h->container.overrideWith(whisperServiceProvider, [](ProviderContainer &) {
            WhisperService::Options options;
            options.threads = 1;
            return std::make_shared<WhisperService>(options);
        });
        m_ai = std::make_unique<CloudAiHarness>(*h);
        m_requests.clear();
        m_aiDown = false;
        // Every proxy request is recorded before the answer is chosen, so failed requests are
        // counted too.
        m_ai->server->route("POST", kProxyPath, [this](const HttpRequest &req) {
            const QJsonObject data = req.json()["data"].toObject();
            m_requests << data;
            if (m_aiDown)
                return HttpResponse::json(
                    QJsonObject{{"error", QJsonObject{{"status", "UNAVAILABLE"}, {"message", "down"}}}}, 503);
            // processAudio gets the spoken text back as its transcript; every other action gets
            // the analysis.
            if (data["action"].toString() == "processAudio")
                return proxyAnswer(QJsonDocument(QJsonObject{{"transcript", kSpoken}}).toJson(QJsonDocument::Compact));
            return proxyAnswer(analysisJson());
        });
    }

    void cleanup()
    {
        h.reset();
        m_ai.reset();
    }

    void whisperRecordingBecomesANote_data()
    {
        QTest::addColumn<bool>("aiDown");
        QTest::newRow("analysed") << false;
        QTest::newRow("AI service failing") << true;
    }
    void whisperRecordingBecomesANote()
    {
#ifndef NORVEL_HAVE_WHISPER
        // Without whisper.cpp in the build this test ends here as skipped, not failed.
        QSKIP("built without whisper.cpp");
#endif
        QFETCH(bool, aiDown);
        m_aiDown = aiDown;
        QDir().mkpath(AppPaths::libraryDir());
        // The generated test model is placed where WhisperService looks for it, so no download is
        // attempted.
        QVERIFY(QFile::copy(generatedWhisperModel(), WhisperService::modelFilePath()));

        const QString wav = record(true);
        QVERIFY(wav.endsWith(".wav"));
        const QString id = pendingNote(wav, 2);
        runJob(id, wav, TranscriptionMode::whisper, 2);

        const auto note = h->note(id);
        QVERIFY(note);
        QVERIFY(!note->processing());
        // The transcript starts with the [00:00] marker and has text after it; the content is not
        // compared, as the generated model's output is not fixed.
        QVERIFY2(note->transcript().startsWith("[00:00]\n") && note->transcript().size() > 8,
                 qPrintable(note->transcript()));
        QCOMPARE(note->transcriptionMode(), QString("whisper"));
        // Whisper mode has a "Trimming silence" stage that the cloud test below lacks, and its
        // transcription stage starts at 0.1 rather than 0.65.
        Stages expected{{"Queued — Transcribing + AI", -1},
                        {"Preparing audio…", 0.02},
                        {"Trimming silence (on-device)", 0.05},
                        {"Splitting into 1 chunk (on-device)", 0.08},
                        {"Transcribing chunk 1/1 (on-device · Whisper)", 0.1},
                        {"Transcript ready", 0.66},
                        {"Extracting summary & action items (cloud AI)", 0.75}};
        // "Saving result…" appears only when the analysis succeeds; when the AI fails the job goes
        // from extraction straight to compression.
        if (!aiDown)
            expected << QPair<QString, double>{"Saving result…", 0.95};
        // Compression is the last stage in both rows because the recording is a WAV.
        expected << QPair<QString, double>{"Compressing audio (on-device)", 0.97};
        compareStages(h->stagesOf(id), expected);
        // At least one request, without an exact count; only the last one is checked: the
        // reAnalyze carrying exactly the note's transcript.
        QVERIFY(m_requests.size() >= 1);
        QCOMPARE(m_requests.last()["action"].toString(), QString("reAnalyze"));
        QCOMPARE(m_requests.last()["transcript"].toString(), note->transcript());
        if (aiDown) {
            // With the AI down the note gets the on-device fallback: tier "device", a "Recording
            // …" title, tags recording and whisper, and no stage text left behind.
            QCOMPARE(note->aiTier(), QString("device"));
            QVERIFY(note->title()->startsWith("Recording "));
            QCOMPARE(note->tags(), QStringList({"recording", "whisper"}));
            QVERIFY(!note->processingStage());
        } else {
            QCOMPARE(note->title(), QString("Budget review"));
            QCOMPARE(note->points(), QList<MeetingPoint>({{"action", "Ana sends the notes"}}));
            QCOMPARE(note->aiTier(), QString("standard"));
            // One summary and its output tokens on the account's usage record.
            QTRY_COMPARE(cloudUsage().value("gemini_summary_count").toInt(), 1);
            // Output tokens are transcript characters / 4 in integer division plus 500; a
            // 41-character transcript, for instance, counts 10 + 500 = 510.
            QTRY_COMPARE(cloudUsage().value("output_tokens").toInt(), int(note->transcript().size() / 4) + 500);
        }
        const QString file = savedNoteFile();
        QVERIFY(file.contains(id));
        // In the failing row the fallback title must be saved as well, and no note may be stored
        // as still processing.
        QVERIFY(file.contains(aiDown ? *note->title() : QString("Budget review")));
        QVERIFY(!file.contains("\"processing\":true"));
    }

    void cloudRecordingSendsTheM4a()
    {
        // record(false) gives an M4A, which the cloud path sends as it is.
        const QString m4a = record(false);
        QVERIFY(m4a.endsWith(".m4a"));
        QFile f(m4a);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QString id = pendingNote(m4a, 2);
        runJob(id, m4a, TranscriptionMode::gemini, 2);

        // Exactly two requests: one processAudio for the single chunk and one reAnalyze.
        QCOMPARE(m_requests.size(), 2);
        QCOMPARE(m_requests[0]["action"].toString(), QString("processAudio"));
        QCOMPARE(m_requests[0]["audioMimeType"].toString(), QString("audio/mp4"));
        // The audio sent is byte for byte the recorded file, decoded from base64.
        QCOMPARE(QByteArray::fromBase64(m_requests[0]["audioBase64"].toString().toLatin1()), bytes);
        const auto note = h->note(id);
        QCOMPARE(note->transcript(), "[00:00]\n" + kSpoken);
        QCOMPARE(note->title(), QString("Budget review"));
        QCOMPARE(note->transcriptionMode(), QString("gemini"));
        // The cloud road has no trimming stage and no compression stage, and its transcription
        // stage starts at 0.65.
        compareStages(h->stagesOf(id),
                      {{"Queued — Transcribing + AI", -1},
                       {"Preparing audio…", 0.02},
                       {"Splitting into 1 chunk (on-device)", 0.08},
                       {"Transcribing chunk 1/1 (cloud, ×3 parallel)", 0.65},
                       {"Transcript ready", 0.66},
                       {"Extracting summary & action items (cloud AI)", 0.75},
                       {"Saving result…", 0.95}});
        QVERIFY(savedNoteFile().contains("Budget review"));
        // The audio sent (2 s) and the summary are counted on the account's usage record.
        QTRY_COMPARE(cloudUsage().value("audio_input_tokens").toInt(), int(UsageService::estimateAudioTokens(2)));
        QTRY_COMPARE(cloudUsage().value("gemini_summary_count").toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(RecordingJobMicTest)
#include "recording_job_mic_test.moc"
