/*
 * Tests RecordingJob against a ProcessingHarness with scripted services: hooks on h->services
 * replace trimming, chunk planning, slicing, transcription, cloud audio processing, re-analysis
 * and WAV-to-M4A conversion, and the services' counters and recorded arguments show what the job
 * asked for. Most tests write a recording under the documents folder, create a pending note naming
 * it, enqueue the job through run() and, once the harness is idle, check the note's transcript,
 * texts, stage and audio path, the log, and any chunk files left in the temporary folder. The
 * static helpers for time markers, joining and fallback texts are called directly. cleanup also
 * clears injected write faults and the clock override, which are set through static calls and
 * would otherwise reach the next test.
 */
#include "config/audio_providers.h"
#include "config/note_providers.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/date_time.h"
#include "core/utils/deployment.h"
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "data/repositories/meeting_note_repository.h"
#include "fake_audio_platform.h"
#include "log_capture.h"
#include "processing_harness.h"
#include "services/recording_job.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <chrono>

using namespace norvel;
using namespace norvel::test;

namespace {

// File patterns for WAV chunks, M4A chunks and trimmed (VAD) copies in a folder; the tests expect
// none to remain once a job has ended.
QStringList chunkFilesIn(const QString &dir)
{
    return QDir(dir).entryList({"wav_chunk_*", "m4a_chunk_*", "*_vad_*"}, QDir::Files);
}

// Splits total seconds into count equal ranges: evenPlan(3, 3) gives {0,1}, {1,2}, {2,3}; a count
// of 0 gives an empty plan.
ChunkPlan evenPlan(double total, int count)
{
    ChunkPlan plan;
    plan.chunkCount = count;
    for (int i = 0; i < count; ++i)
        plan.ranges.append({total * i / count, total * (i + 1) / count});
    return plan;
}

// Writes size bytes of 'x', which is not decodable audio; 4096 bytes get past the too-small check
// that 600 bytes fail in emptyRecording.
void writeBytes(const QString &path, int size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(size, 'x'));
}

} // namespace

class RecordingJobTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProcessingHarness> h;

    QString recordingsDir() { return AppPaths::documentsDir(); }

    // Always the same file name, so the harness's scripted transcript reads "words of
    // recording_1700000000000.wav" and tests can spell it out.
    QString newWav(double seconds = 3.0)
    {
        QDir().mkpath(recordingsDir());
        return ProcessingHarness::writeWav(recordingsDir() + "/recording_1700000000000.wav", seconds);
    }

    // A pending note whose audio path may be nullopt, for the live-transcript cases.
    QString pending(const std::optional<QString> &audio, double duration = 3)
    {
        return h->createPendingNote(
            MeetingNote({.transcript = "", .durationSeconds = duration, .localAudioPath = audio}));
    }

    // Takes the language code before the name, while RecordingJob takes the name first; the live
    // transcript defaults to empty, and the job must finish within 10 s.
    void run(const QString &id, std::optional<QString> audio, TranscriptionMode mode, int duration = 3,
             QString live = {}, QString code = "en", QString name = "English")
    {
        h->runner().enqueue(RecordingJob(id, audio, mode, name, code, live, duration));
        QTRY_VERIFY_WITH_TIMEOUT(h->idle(), 10000);
    }

private Q_SLOTS:
    void init() { h = std::make_unique<ProcessingHarness>(); }
    // The harness goes first, so its job ends before the write faults and the clock are restored.
    void cleanup()
    {
        h.reset();
        WriteFaults::clear();
        Clock::reset();
    }

    // Seconds round to the nearest whole second: 65.4 gives 65 = [01:05], 299.5 gives 300 =
    // [05:00]; from one hour there are three fields; negative values clamp to [00:00], and 400000
    // s, over 99 hours, caps at [99:59:59].
    void timeMarkers_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("marker");
        QTest::newRow("65.4") << 65.4 << "[01:05]";
        QTest::newRow("half rounds up") << 299.5 << "[05:00]";
        QTest::newRow("one hour") << 3600.0 << "[01:00:00]";
        QTest::newRow("negative") << -3.0 << "[00:00]";
        QTest::newRow("cap") << 400000.0 << "[99:59:59]";
    }
    void timeMarkers()
    {
        QFETCH(double, seconds);
        QFETCH(QString, marker);
        QCOMPARE(RecordingJob::formatTimeMarker(seconds), marker);
    }

    void joinAndFallbackTexts()
    {
        // A blank text is dropped along with its marker: "  " at 100 s leaves no [01:40]; the
        // others are trimmed and joined with a blank line between them.
        QCOMPARE(RecordingJob::joinWithTimeMarkers({" first ", "  ", "second"}, {0, 100, 300}),
                 QStringLiteral("[00:00]\nfirst\n\n[05:00]\nsecond"));
        // All-blank input gives an empty string, not bare markers.
        QCOMPARE(RecordingJob::joinWithTimeMarkers({" ", ""}, {0, 1}), QString());
        // Arguments month 3, day 7, hour 9, minute 5: the minutes are zero-padded, the month, day
        // and hour are not.
        QCOMPARE(RecordingJob::fallbackTitle(3, 7, 9, 5), QStringLiteral("Recording 3/7 9:05"));
        const QString t201(201, 'a');
        // Over 200 characters the summary is cut to 200 and gets "..."; exactly 200 comes back
        // unchanged.
        QCOMPARE(RecordingJob::fallbackSummary(t201), QString(200, 'a') + "...");
        QCOMPARE(RecordingJob::fallbackSummary(QString(200, 'b')), QString(200, 'b'));
    }

    void whisperRecordingBecomesAnalysedNote()
    {
        const QString wav = newWav();
        const QString id = pending(wav);
        // Counted only once the analysed note is saved.
        QStringList titlesWhenCounted;
        // onCount reads the title at each count, so the list shows whether the analysed note was
        // already saved when counting began.
        h->services->onCount = [&] { titlesWhenCounted << h->note(id)->title().value_or(QString()); };
        run(id, wav, TranscriptionMode::whisper);
        // Two counts, and the analysed title was already in place at both.
        QCOMPARE(titlesWhenCounted, QStringList({"Weekly sync", "Weekly sync"}));
        const auto note = h->note(id);
        QVERIFY(note);
        QCOMPARE(h->stageTextsOf(id),
                 QStringList({"Queued — Transcribing + AI", "Preparing audio…", "Trimming silence (on-device)",
                              "Splitting into 1 chunk (on-device)", "Transcribing chunk 1/1 (on-device · Whisper)",
                              "Transcript ready", "Extracting summary & action items (cloud AI)", "Saving result…",
                              "Compressing audio (on-device)"}));
        QVERIFY(!note->processing());
        QVERIFY(!note->processingStage());
        QVERIFY(!note->processingProgress());
        const QString transcript = "[00:00]\nwords of recording_1700000000000.wav";
        QCOMPARE(note->transcript(), transcript);
        QCOMPARE(note->title(), QString("Weekly sync"));
        QCOMPARE(note->category(), QString("standup"));
        QCOMPARE(note->points(), QList<MeetingPoint>({{"action", "Send notes"}, {"discussion", "Budget"}}));
        QCOMPARE(note->participants(), QStringList({"Ana"}));
        QCOMPARE(note->transcriptsByLang().valueOr("en"), transcript);
        QCOMPARE(note->transcriptionMode(), QString("whisper"));
        QCOMPARE(note->aiTier(), QString("standard"));
        // Level 1 comes from the harness's defaults for this note.
        QCOMPARE(note->generatedDetailLevel(), 1);
        // No converter on this host: the note keeps its WAV.
        QCOMPARE(note->localAudioPath(), wav);
        QVERIFY(QFile::exists(wav));
        QCOMPARE(h->services->summaries, 1);
        // Output tokens are transcript length / 4 + 500: the transcript has 8 + 9 + 27 = 44
        // characters, so 11 + 500 = 511.
        QCOMPARE(h->services->outputTokens, int(transcript.size() / 4) + 500);
        // The chunk and trim files made during the run have all been removed.
        QVERIFY(chunkFilesIn(AppPaths::tempDir()).isEmpty());
    }

    void emptyRecording()
    {
        const QString path = recordingsDir() + "/recording_1.wav";
        QDir().mkpath(recordingsDir());
        // 600 bytes of filler: too small to hold any recorded audio.
        writeBytes(path, 600);
        const QString id = pending(path);
        LogCapture log;
        run(id, path, TranscriptionMode::whisper);
        const auto note = h->note(id);
        QCOMPARE(note->title(), QString("Empty recording"));
        QCOMPARE(note->summary(), QString("No audio was captured. If on simulator, use a real device to record."));
        // The empty note is marked local only, and no AI service is called.
        QVERIFY(note->localOnly());
        QVERIFY(!note->processing());
        QVERIFY(!note->processingStage());
        QCOMPARE(h->services->aiCalls, 0);
        QVERIFY(log.contains("[BackgroundProcessing] Audio file too small (600B) — no real audio captured"));
    }

    // Three roads to no transcript: a live transcript of spaces only, whisper mode with no audio
    // file, and cloud mode with a file while the service is not configured.
    void noTranscriptCaptured_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withAudio");
        QTest::addColumn<bool>("configured");
        QTest::newRow("blank live transcript") << int(TranscriptionMode::speechToText) << false << true;
        QTest::newRow("whisper without audio") << int(TranscriptionMode::whisper) << false << true;
        QTest::newRow("cloud not configured") << int(TranscriptionMode::gemini) << true << false;
    }
    void noTranscriptCaptured()
    {
        QFETCH(int, mode);
        QFETCH(bool, withAudio);
        QFETCH(bool, configured);
        h->services->configured = configured;
        // Only the cloud row gets a real file, so its empty result comes from the configuration
        // rather than from missing audio.
        const std::optional<QString> audio = withAudio ? std::optional<QString>(newWav()) : std::nullopt;
        const QString id = pending(audio);
        // Every row passes a live transcript of three spaces; only the speech-to-text row reads
        // it, and trimmed it is empty.
        run(id, audio, TranscriptionMode(mode), 3, "   ");
        const auto note = h->note(id);
        QVERIFY(!note->processing());
        // The reason stays readable on the finished note.
        QCOMPARE(note->processingStage(), QString("No transcript captured"));
        // The note still records the mode it was asked to use, even though nothing was
        // transcribed.
        QCOMPARE(note->transcriptionMode(), transcriptionModeName(TranscriptionMode(mode)));
        QCOMPARE(h->services->aiCalls, 0);
    }

    void liveTranscriptIsSummarised()
    {
        const QString id = pending(std::nullopt);
        // An empty language code with the name Auto-detect: the transcript is stored under the
        // "auto" key, and the live text is trimmed with no time marker added.
        run(id, std::nullopt, TranscriptionMode::speechToText, 3, "  hello there  ", "", "Auto-detect");
        const auto note = h->note(id);
        QCOMPARE(note->transcript(), QString("hello there"));
        QCOMPARE(note->transcriptsByLang().valueOr("auto"), QString("hello there"));
        QVERIFY(h->stageTextsOf(id).contains("Reading live transcript (on-device)"));
    }

    void whisperChunkFailureKeepsTheOthers()
    {
        const QString wav = newWav(3.0);
        // Three chunks of 1 s each from the 3-second file; the trim hook passes the whole file
        // through so the plan applies to it unchanged.
        h->services->onPlan = [](double total, auto) { return evenPlan(total, 3); };
        h->services->onTrim
            = [wav](QString) -> QCoro::Task<VadTrimResult> { co_return VadTrimResult::passthrough(wav, 3); };
        int call = 0;
        // The call counter makes the second chunk throw while the first and third return "text 1"
        // and "text 3".
        h->services->onTranscribe = [&call](QString, QString, CancelToken) -> QCoro::Task<QString> {
            if (++call == 2)
                throw std::runtime_error("decoder error");
            co_return "text " + QString::number(call);
        };
        const QString id = pending(wav);
        LogCapture log;
        run(id, wav, TranscriptionMode::whisper);
        // Chunk 3 begins at 2 s, so it keeps its own [00:02] marker; the failed chunk leaves only
        // a gap.
        QCOMPARE(h->note(id)->transcript(), QString("[00:00]\ntext 1\n\n[00:02]\ntext 3"));
        QVERIFY(log.contains("[BackgroundProcessing] Whisper chunk 2/3 failed: decoder error"));
        QVERIFY(log.contains("[BackgroundProcessing] Whisper: 1/3 chunks failed"));
        // One re-analysis still runs on the partial transcript.
        QCOMPARE(h->services->reAnalyzeLevels.size(), 1);
        QVERIFY(h->stageTextsOf(id).contains("Transcribing chunk 3/3 (on-device · Whisper)"));
        QVERIFY(chunkFilesIn(AppPaths::tempDir()).isEmpty());
    }

    // Ten minutes of silence were cut before the second chunk: its marker shows the untrimmed time.
    void trimmedChunksKeepTheirOriginalTimes()
    {
        const QString wav = newWav(3.0);
        const QString trimmed = ProcessingHarness::writeWav(AppPaths::tempDir() + "/recording_vad_1.wav", 2.0);
        h->services->onTrim = [trimmed](QString) -> QCoro::Task<VadTrimResult> {
            // The trimmed file holds the speech segments 0–5 s and 605–610 s of the original, 10 s
            // in all, so 600 s of silence were cut between them.
            co_return VadTrimResult{trimmed, {{0, 5}, {605, 610}}, 10, true};
        };
        h->services->onPlan = [](double total, std::optional<QList<SpeechSegment>> segments) {
            [&] { QVERIFY(segments && segments->size() == 2 && total == 10); }();
            // The cut at 6 s in trimmed time falls 1 s into the second segment, which maps to 605
            // + 1 = 606 s in the original, shown as [10:06].
            return ChunkPlan{2, {{0, 6}, {6, 10}}};
        };
        h->services->onSlice = [](QString, ChunkPlan plan, bool isWav) -> QCoro::Task<QList<QString>> {
            // The slicer must be told it is cutting a WAV.
            [&] { QVERIFY(isWav); }();
            QList<QString> files;
            for (int i = 0; i < plan.ranges.size(); ++i)
                files << ProcessingHarness::writeWav(AppPaths::tempDir() + QString("/wav_chunk_1_%1.wav").arg(i), 1.0);
            co_return files;
        };
        const QString id = pending(wav);
        run(id, wav, TranscriptionMode::whisper);
        QCOMPARE(h->note(id)->transcript(),
                 QString("[00:00]\nwords of wav_chunk_1_0.wav\n\n[10:06]\nwords of wav_chunk_1_1.wav"));
        // The trimmed copy is deleted after use, while the original recording stays.
        QVERIFY(!QFile::exists(trimmed));
        QVERIFY(chunkFilesIn(AppPaths::tempDir()).isEmpty());
        QVERIFY(QFile::exists(wav));
    }

    // A slicing that skips a range would shift the later markers, and one that gives nothing would lose
    // the recording: the whole file goes instead.
    void shortSlicingFallsBackToWholeFile_data()
    {
        // Indices of the chunks the slicer makes out of three planned; both rows give fewer files
        // than the plan.
        QTest::addColumn<QList<int>>("made");
        QTest::newRow("middle chunk skipped") << QList<int>{0, 2};
        QTest::newRow("no chunk at all") << QList<int>{};
    }
    void shortSlicingFallsBackToWholeFile()
    {
        QFETCH(QList<int>, made);
        const QString wav = newWav(3.0);
        h->services->onTrim
            = [wav](QString) -> QCoro::Task<VadTrimResult> { co_return VadTrimResult::passthrough(wav, 3); };
        h->services->onPlan = [](double total, auto) { return evenPlan(total, 3); };
        h->services->onSlice = [made](QString, ChunkPlan, bool) -> QCoro::Task<QList<QString>> {
            QList<QString> files;
            for (int i : made)
                files << ProcessingHarness::writeWav(AppPaths::tempDir() + QString("/wav_chunk_2_%1.wav").arg(i), 1.0);
            co_return files;
        };
        const QString id = pending(wav);
        LogCapture log;
        run(id, wav, TranscriptionMode::whisper);
        // Only the original file is transcribed, once, whatever partial chunks were made.
        QCOMPARE(h->services->transcribedFiles, QStringList({wav}));
        QCOMPARE(h->note(id)->transcript(), QString("[00:00]\nwords of recording_1700000000000.wav"));
        QCOMPARE(h->note(id)->title(), QString("Weekly sync"));
        // The log names how many chunks came back against the three planned.
        QVERIFY(log.contains(
            QString("[BackgroundProcessing] WAV segmentation gave %1/3 chunks, using whole file").arg(made.size())));
        // The partial chunk files are removed as well.
        QVERIFY(chunkFilesIn(AppPaths::tempDir()).isEmpty());
    }

    // On this host M4A slicing fails: one whole-file request, counted as one chunk.
    void cloudSendsTheWholeRecordingOnce()
    {
        QDir().mkpath(recordingsDir());
        const QString m4a = recordingsDir() + "/recording_1700000000000.m4a";
        // 4096 bytes of filler: not decodable, so cutting the M4A fails.
        writeBytes(m4a, 4096);
        // The summary language is used for both cloud calls, for transcription as well as
        // analysis.
        h->services->summaryLanguageValue = "German";
        const QString id = pending(m4a, 2400);
        LogCapture log;
        run(id, m4a, TranscriptionMode::gemini, 2400);
        QCOMPARE(h->services->processAudioFiles, QStringList({m4a}));
        QCOMPARE(h->services->processAudioLanguages, QStringList({"German"}));
        QCOMPARE(h->services->reAnalyzeLanguages, QStringList({"German"}));
        QVERIFY(log.contains("[BackgroundProcessing] M4A segmentation failed: "));
        const QStringList stages = h->stageTextsOf(id);
        // The plan still shows 8 chunks: 2400 s at 300 s each; the transcription stage then counts
        // the single whole-file request as 1/1.
        QVERIFY(stages.contains("Splitting into 8 chunks (on-device)"));
        QVERIFY2(stages.contains("Transcribing chunk 1/1 (cloud, ×3 parallel)"), qPrintable(stages.join('|')));
        // Audio tokens are charged on the full duration at 32 per second: 2400 × 32 = 76800.
        QCOMPARE(h->services->audioTokens, 2400 * 32);
        QCOMPARE(h->note(id)->transcript(), QString("[00:00]\nspeech of recording_1700000000000.m4a"));
        // A cloud recording is already an M4A, so its path is not changed.
        QCOMPARE(h->note(id)->localAudioPath(), m4a);
    }

    // The end text joins the error and the way to try again with one full stop, whether or not the
    // error ends a sentence itself.
    void cloudRequestFailureIsAllChunksFailed_data()
    {
        // The two rows cover an error text without a full stop and one that already ends with one;
        // both must end up with exactly one before "Tap Redo transcript".
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stage");
        QTest::newRow("no full stop") << "HTTP 500"
                                      << "Transcription failed: HTTP 500. Tap Redo transcript to try again";
        QTest::newRow("ends a sentence")
            << "Cloud AI processing was not authorized by the user."
            << "Transcription failed: Cloud AI processing was not authorized by the user. Tap Redo transcript to "
               "try again";
    }
    void cloudRequestFailureIsAllChunksFailed()
    {
        QFETCH(QString, error);
        QFETCH(QString, stage);
        QDir().mkpath(recordingsDir());
        const QString m4a = recordingsDir() + "/recording_2.m4a";
        writeBytes(m4a, 4096);
        h->services->onProcessAudio = [error](QString, QString, int, CancelToken) -> QCoro::Task<AiResult> {
            // The unreachable co_return keeps the lambda a coroutine, so the exception reaches the
            // job through the awaited task rather than at the call.
            throw std::runtime_error(error.toStdString());
            co_return AiResult{};
        };
        const QString id = pending(m4a, 60);
        LogCapture log;
        run(id, m4a, TranscriptionMode::gemini, 60);
        // The single request is logged as chunk 0 of worker 0.
        QVERIFY(log.contains("[BackgroundProcessing] Gemini chunk 0 (worker 0) failed: " + error));
        QVERIFY(log.contains("[BackgroundProcessing] Gemini: all chunks failed — skipping audio token charge"));
        // With every chunk failed, no audio tokens are charged.
        QCOMPARE(h->services->audioTokens, 0);
        QCOMPARE(h->note(id)->processingStage(), stage);
    }

    // The speech model cannot be downloaded here: the finished note names that and the way to try again,
    // not the compression step that ran after it, and so does the next start.
    void missingSpeechModelIsTheEndText()
    {
        // A private home so the notes file can be read from disk and reopened by a second harness.
        QTemporaryDir home;
        const QByteArray modelUrl = qgetenv("NORVEL_WHISPER_MODEL_URL");
        // The guard drops the harness first, so nothing runs with the test URL, then puts the
        // variable back as it was, unset if it was unset, and reloads Deployment.
        auto restore = qScopeGuard([&] {
            h.reset();
            qputenv("NORVEL_WHISPER_MODEL_URL", modelUrl);
            if (modelUrl.isNull())
                qunsetenv("NORVEL_WHISPER_MODEL_URL");
            Deployment::reload();
        });
        // Port 9 on localhost with no listener, so the model download fails.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin"); // nobody listens
        Deployment::reload();
        h = std::make_unique<ProcessingHarness>(true, home.path());
        h->runner().setTimeScaleForTesting(1000.0);
        // The real JobServices::transcribe runs, so the real model lookup and the failed download
        // are what the job sees.
        h->services->onTranscribe = [this](QString path, QString code, CancelToken cancel) {
            return h->services->JobServices::transcribe(path, code, cancel);
        };
        const QString wav = newWav();
        const QString id = pending(wav);
        run(id, wav, TranscriptionMode::whisper);
        // Compression still ran after the transcription failed, but its stage text must not be the
        // one the note ends with.
        QVERIFY(h->stageTextsOf(id).contains("Compressing audio (on-device)"));

        const QString cause = "No speech model: it could not be downloaded (";
        const QString retry = "). Download it on the Record tab, then tap Redo transcript";
        // Done only when the note is no longer processing, shows no progress, and its stage text
        // starts with the cause and ends with the retry advice.
        auto shown = [&] {
            const auto note = h->note(id);
            return note && !note->processing() && !note->processingProgress() && note->processingStage()
                && note->processingStage()->startsWith(cause) && note->processingStage()->endsWith(retry);
        };
        QTRY_VERIFY2(shown(), qPrintable(h->note(id)->processingStage().value_or("(none)")));
        // The notes file on disk must hold the cause and must not hold the compression text.
        QTRY_VERIFY([&] {
            QFile f(home.path() + "/support/norvel_data/norvel_notes.json");
            const QByteArray stored = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return stored.contains(cause.toUtf8()) && !stored.contains("Compressing audio");
        }());

        // A new harness over the same home reads the note back with the same end text.
        h.reset();
        h = std::make_unique<ProcessingHarness>(true, home.path());
        QVERIFY2(shown(), qPrintable(h->note(id)->processingStage().value_or("(none)")));
    }

    // Without an AI answer the note keeps its transcript under a title and summary made on the device.
    void summaryFailureWritesDeviceFallback()
    {
        // The clock is pinned so the fallback title built from it is always "Recording 3/7 9:05".
        Clock::setOverride([] { return DateTime::local(2026, 3, 7, 9, 5).toEpochUs(); });
        QDir().mkpath(recordingsDir());
        const QString m4a = recordingsDir() + "/recording_3.m4a";
        writeBytes(m4a, 4096);
        const QString longText(250, 'w');
        h->services->onProcessAudio = [longText](QString, QString, int, CancelToken) -> QCoro::Task<AiResult> {
            AiResult r;
            r.transcript = longText;
            co_return r;
        };
        h->services->onReAnalyze = [](QString, int, QStringList, QString, CancelToken) -> QCoro::Task<AiResult> {
            // The unreachable co_return keeps the lambda a coroutine, so the error arrives through
            // the awaited task.
            throw std::runtime_error("Cloud AI processing was not authorized by the user.");
            co_return AiResult{};
        };
        const QString id = pending(m4a, 60);
        LogCapture log;
        run(id, m4a, TranscriptionMode::gemini, 60);
        const auto note = h->note(id);
        QCOMPARE(note->transcript(), "[00:00]\n" + longText);
        QCOMPARE(note->title(), QString("Recording 3/7 9:05"));
        // The marked transcript has 8 + 250 = 258 characters, so the summary is its first 200 plus
        // "...".
        QCOMPARE(note->summary(), ("[00:00]\n" + longText).left(200) + "...");
        // Fallback tags are "recording" and the mode name.
        QCOMPARE(note->tags(), QStringList({"recording", "gemini"}));
        QCOMPARE(note->aiTier(), QString("device"));
        QVERIFY(!note->processing());
        // The analysis failure leaves no stage text on the note; it only shows in the log.
        QVERIFY(!note->processingStage());
        QVERIFY(log.contains("[AI] reAnalyze error: Cloud AI processing was not authorized by the user."));
    }

    void summaryLanguageAndDetailLevel_data()
    {
        QTest::addColumn<QString>("summaryLanguage");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("expectedLanguage");
        QTest::addColumn<int>("expectedLevel");
        // With no summary language the recording's language name is used; with the level locked
        // the job uses defaultLevel, 0.
        QTest::newRow("recording language, locked") << "" << true << "English" << 0;
        // The summary language wins over the recording language; unlocked, the job asks for level
        // 2.
        QTest::newRow("summary language, unlocked") << "Japanese" << false << "Japanese" << 2;
    }
    void summaryLanguageAndDetailLevel()
    {
        QFETCH(QString, summaryLanguage);
        QFETCH(bool, locked);
        QFETCH(QString, expectedLanguage);
        QFETCH(int, expectedLevel);
        if (!summaryLanguage.isEmpty())
            h->services->summaryLanguageValue = summaryLanguage;
        h->services->levelLocked = locked;
        h->services->defaultLevel = 0;
        const QString id = pending(std::nullopt);
        run(id, std::nullopt, TranscriptionMode::speechToText, 3, "hello");
        QCOMPARE(h->services->reAnalyzeLanguages, QStringList({expectedLanguage}));
        QCOMPARE(h->services->reAnalyzeLevels, QList<int>({expectedLevel}));
        QCOMPARE(h->note(id)->generatedDetailLevel(), expectedLevel);
    }

    void cancelDuringSecondChunk()
    {
        const QString wav = newWav(3.0);
        const QString trimmed = ProcessingHarness::writeWav(AppPaths::tempDir() + "/recording_vad_2.wav", 3.0);
        h->services->onTrim = [trimmed](QString) -> QCoro::Task<VadTrimResult> {
            // The trim result covers the whole 3 s, so three 1-second chunks are planned.
            co_return VadTrimResult{trimmed, {{0, 3}}, 3, true};
        };
        h->services->onPlan = [](double total, auto) { return evenPlan(total, 3); };
        int call = 0;
        // The first chunk returns at once; the second waits until the job is cancelled.
        h->services->onTranscribe = [&call](QString, QString, CancelToken cancel) -> QCoro::Task<QString> {
            if (++call == 1)
                co_return QString("first part");
            auto hang = hangUntilCancelled(cancel);
            co_await std::move(hang);
            co_return QString("never");
        };
        const QString id = pending(wav);
        h->runner().enqueue(RecordingJob(id, wav, TranscriptionMode::whisper, "English", "en", "", 3));
        // The second chunk is in progress, so chunk files are on disk at the moment of cancelling.
        QTRY_COMPARE(call, 2);
        QVERIFY(!chunkFilesIn(AppPaths::tempDir()).isEmpty());
        h->runner().cancel(id);
        // "Cancelling…" is shown immediately, before the job has ended.
        QCOMPARE(h->note(id)->processingStage(), QString("Cancelling…"));
        QTRY_VERIFY(h->idle());
        const auto note = h->note(id);
        QCOMPARE(note->processingStage(), QString("Cancelled"));
        QVERIFY(note->processingCancelled());
        QVERIFY(!note->processing());
        // The first chunk's text is kept in the cancelled note.
        QCOMPARE(note->transcript(), QString("[00:00]\nfirst part"));
        // QTRY, because the chunk files are removed only as the job unwinds.
        QTRY_VERIFY(chunkFilesIn(AppPaths::tempDir()).isEmpty());
        // A cancelled job never reaches the AI.
        QCOMPARE(h->services->aiCalls, 0);
    }

    // The note names the M4A before the WAV is removed.
    void compressionPointsTheNoteAtTheM4a()
    {
        const QString wav = newWav();
        const QString m4a = recordingsDir() + "/recording_1700000000000.m4a";
        bool wavStillThere = false;
        // The hook notes whether the WAV still exists when the conversion ends, so deleting the
        // WAV before the note moves would fail the test.
        h->services->onConvert = [m4a, &wavStillThere](QString wavPath) -> QCoro::Task<QString> {
            writeBytes(m4a, 2048);
            wavStillThere = QFile::exists(wavPath);
            co_return m4a;
        };
        const QString id = pending(wav);
        run(id, wav, TranscriptionMode::whisper);
        QVERIFY(wavStillThere);
        QCOMPARE(h->note(id)->localAudioPath(), m4a);
        QVERIFY(!QFile::exists(wav));
        QVERIFY(QFile::exists(m4a));
        QVERIFY(!h->note(id)->processingStage());
    }

    // The notes folder takes nothing from the compression on: the note naming the M4A cannot be saved.
    // The WAV stays, so the note file names a file that exists whether the program is killed before the
    // save (the container dropped with the disk still full) or goes on until a later save lands.
    void compressedNoteNotOnDiskKeepsTheWav_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed before the save") << true;
        QTest::newRow("a later save lands") << false;
    }
    void compressedNoteNotOnDiskKeepsTheWav()
    {
        QFETCH(bool, killed);
        // The notes folder lives here, so a second reader can load it after the harness is gone.
        QTemporaryDir home; // outlives the program's run
        auto done = qScopeGuard([&] { h.reset(); });
        // The default harness is dropped before the new one is built on this home.
        h.reset(); // its home goes, and the next one is set only after
        h = std::make_unique<ProcessingHarness>(true, home.path());
        h->runner().setTimeScaleForTesting(20.0); // the watchdog must not end the job on a busy machine
        const QString wav = newWav();
        const QString m4a = recordingsDir() + "/recording_1700000000000.m4a";
        h->services->onConvert = [this, m4a](QString) -> QCoro::Task<QString> {
            // The analysed note, still naming the WAV, is on disk; then the notes folder is full.
            auto saved = h->container.read(meetingNoteRepositoryProvider).changesOnDisk();
            co_await std::move(saved);
            writeBytes(m4a, 2048);
            WriteFaults::failEvery(WriteFaults::Step::Write, ENOSPC);
            co_return m4a;
        };
        const QString id = pending(wav);
        // Loads a separate repository from the notes folder, so it sees only what was persisted,
        // not the note in memory.
        auto storedAudio = [&] {
            MeetingNoteRepository stored(home.path() + "/support/norvel_data");
            runTask(stored.loadFromDisk());
            const auto note = stored.getById(id);
            return note ? note->localAudioPath().value_or(QString()) : QString();
        };
        h->runner().enqueue(RecordingJob(id, wav, TranscriptionMode::whisper, "English", "en", "", 3));
        // The note in memory already names the M4A, while every save of it fails.
        QTRY_COMPARE(h->note(id)->localAudioPath(), std::optional<QString>(m4a));
        if (killed)
            h.reset(); // its last save fails too, as a killed program never writes it
        else
            QTRY_VERIFY(h->idle());
        // On disk the note still names the WAV, so the WAV must not have been deleted.
        QCOMPARE(storedAudio(), wav);
        QVERIFY(QFile::exists(wav));
        QVERIFY(QFile::exists(m4a));
        WriteFaults::clear();
        if (killed)
            return;

        // With the faults cleared, saving again writes the M4A path.
        QVERIFY(runTask(h->container.read(meetingNoteRepositoryProvider).saveAgain()));
        QCOMPARE(storedAudio(), m4a);
        QVERIFY(QFile::exists(m4a));
        // The WAV is not removed by the later save either.
        QVERIFY(QFile::exists(wav));
    }

    // A conversion that outlives the job's watchdog: the note still names the WAV, so the WAV stays.
    void compressionCutShortKeepsTheWav()
    {
        const QString wav = newWav();
        const QString m4a = recordingsDir() + "/recording_1700000000000.m4a";
        h->services->onConvert = [m4a](QString) -> QCoro::Task<QString> {
            // The 400 ms sleep stands for a conversion that outlives the job's watchdog.
            co_await QCoro::sleepFor(std::chrono::milliseconds(400)); // past the 300 s watchdog
            writeBytes(m4a, 2048);
            co_return m4a;
        };
        const QString id = pending(wav);
        run(id, wav, TranscriptionMode::whisper);
        QCOMPARE(h->note(id)->processingStage(), QString("Timed out — tap to retry"));
        // The late conversion finishes during this wait with nobody awaiting it.
        QTest::qWait(500); // the conversion ends unobserved
        QCOMPARE(h->note(id)->localAudioPath(), wav);
        QVERIFY(QFile::exists(wav));
        // The M4A it wrote does not remain, and the note and the WAV are unchanged.
        QVERIFY(!QFile::exists(m4a));
        // The analysis saved before the compression stays.
        QCOMPARE(h->note(id)->title(), QString("Weekly sync"));
    }

    // Through the audio service with a converter on its native channel: the WAV outlives the switch.
    void nativeConversionKeepsTheWavUntilTheNoteMoves()
    {
        const QString wav = newWav();
        const QString m4a = recordingsDir() + "/recording_1700000000000.m4a";
        const QString id = pending(wav);
        bool wavThereWhenConverted = false;
        auto platform = std::make_shared<FakeAudioPlatform>();
        // The fake platform converter just writes bytes to the output path and reports success.
        platform->onConvert = [](QString, QString out) -> QCoro::Task<bool> {
            writeBytes(out, 2048);
            co_return true;
        };
        h->container.overrideWith(audioPlatformProvider, [platform](ProviderContainer &) { return platform; });
        // Wraps the real JobServices::convertWavToM4a, so the audio service's own path runs, and
        // notes whether the WAV is still there when it returns.
        h->services->onConvert = [&](QString path) -> QCoro::Task<QString> {
            auto real = h->services->JobServices::convertWavToM4a(path);
            const QString out = co_await std::move(real);
            wavThereWhenConverted = QFile::exists(path);
            co_return out;
        };
        run(id, wav, TranscriptionMode::whisper);
        QVERIFY(wavThereWhenConverted);
        QCOMPARE(h->note(id)->localAudioPath(), m4a);
        QVERIFY(!QFile::exists(wav));
        QVERIFY(QFile::exists(m4a));
    }

    // The cutting and trimming workers cannot be stopped: one that finishes after its stage ran out of
    // time deletes what it wrote, so no copy of the meeting's audio stays in the temporary folder.
    void lateStageWorkLeavesNothing_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::newRow("trimming") << "trim";
        QTest::newRow("slicing") << "slice";
    }
    void lateStageWorkLeavesNothing()
    {
        QFETCH(QString, stage);
        const QString wav = newWav(3.0);
        bool written = false;
        if (stage == "trim") {
            // The trim worker finishes late and only then writes its output; the job must delete
            // that file after the fact.
            h->services->onTrim = [&written](QString) -> QCoro::Task<VadTrimResult> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(500)); // the limit is 300 ms here
                const QString out = ProcessingHarness::writeWav(AppPaths::tempDir() + "/recording_1_vad_9.wav", 2.0);
                written = true;
                co_return VadTrimResult{out, {{0, 2}}, 2, true};
            };
        } else {
            // Two planned chunks, so the late slicer writes two files that must be removed.
            h->services->onPlan = [](double total, std::optional<QList<SpeechSegment>>) { return evenPlan(total, 2); };
            h->services->onSlice = [&written](QString, ChunkPlan plan, bool) -> QCoro::Task<QList<QString>> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(400)); // the limit is 180 ms here
                QList<QString> files;
                for (int i = 0; i < plan.ranges.size(); ++i)
                    files << ProcessingHarness::writeWav(AppPaths::tempDir() + QString("/wav_chunk_9_%1.wav").arg(i),
                                                         1.0);
                written = true;
                co_return files;
            };
        }
        const QString id = pending(wav);
        run(id, wav, TranscriptionMode::whisper);
        // Waits until the late worker has actually written its files.
        QTRY_VERIFY_WITH_TIMEOUT(written, 5000);
        // A short wait for the late output to be deleted.
        QTest::qWait(50);
        QCOMPARE(chunkFilesIn(AppPaths::tempDir()), QStringList());
        // The original recording is never touched.
        QVERIFY(QFile::exists(wav));
    }

    void missingAudioFileFails()
    {
        // This path is never created, so the job must fail before transcribing.
        const QString gone = recordingsDir() + "/recording_404.wav";
        const QString id = pending(gone);
        LogCapture log;
        run(id, gone, TranscriptionMode::whisper);
        const auto note = h->note(id);
        QCOMPARE(note->processingStage(), QString("Failed — tap to retry"));
        QVERIFY(!note->processing());
        // The log line carries the missing path.
        QVERIFY(log.contains("[BackgroundProcessing] Error in _process: Audio file not found: " + gone));
    }

    void summaryTimeLimitLeadsToFallback()
    {
        // The analysis hangs until the job's 90 s stage limit cancels it.
        h->services->onReAnalyze = [](QString, int, QStringList, QString, CancelToken cancel) -> QCoro::Task<AiResult> {
            auto hang = hangUntilCancelled(cancel);
            co_await std::move(hang);
            co_return AiResult{};
        };
        const QString id = pending(std::nullopt);
        LogCapture log;
        run(id, std::nullopt, TranscriptionMode::speechToText, 3, "hello");
        // The timeout reaches the AI error log like any other analysis error.
        QVERIFY(log.contains("[AI] reAnalyze error: Stage timed out after 90s"));
        // The note falls back to the device tier, and the live transcript "hello" is kept without
        // a time marker.
        QCOMPARE(h->note(id)->aiTier(), QString("device"));
        QCOMPARE(h->note(id)->transcript(), QString("hello"));
    }
};

QTEST_GUILESS_MAIN(RecordingJobTest)
#include "recording_job_test.moc"
