/*
 * Turns a finished recording into a saved note. process fixes the settings in a RecordingContext.
 * transcribeAndSummarise then takes the live transcript, or transcribes silence-trimmed chunks on
 * the device one by one, or sends chunks to the cloud AI three at a time, writing the growing
 * transcript to the note after each chunk. The transcript then goes to the cloud AI for a summary;
 * when none comes, a local title and summary, or an ending reason, is saved instead. guardStep
 * turns non-cancel failures of optional steps into fallbacks, and process deletes the files made
 * on the way whatever the outcome.
 */
#include "services/recording_job.h"

#include "core/utils/date_time.h"
#include "core/utils/formatters.h"
#include "core/utils/log.h"
#include "data/repositories/meeting_note_repository.h"
#include "services/audio_exceptions.h"
#include "services/audio_service.h"
#include "services/job_run.h"
#include "services/job_services.h"
#include "services/pending_note_builder.h"
#include "services/whisper_service.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace norvel {

namespace {

// Prefix of most log lines written in this file; the summary step logs under its own prefix.
const QString kTag = QStringLiteral("[BackgroundProcessing] ");

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Where each stage puts the note's progress bar (0..1).
namespace progress {
constexpr double preparing = 0.02;
constexpr double trimming = 0.05;
constexpr double splitting = 0.08;
// A chunk's position on the bar is chunksStart plus its share of chunksSpan: with 4 chunks on the
// device, chunk 3 shows at 0.1 + 2/4 × 0.55 = 0.375.
constexpr double chunksStart = 0.1; // transcription runs from here…
constexpr double chunksSpan = 0.55; // …over this much of the bar
// Used only by the live-transcript mode; the transcribing modes end their chunks at
// transcriptReady instead.
constexpr double liveTranscript = 0.4;
constexpr double transcriptReady = 0.66;
constexpr double summary = 0.75;
constexpr double saving = 0.95;
constexpr double compressing = 0.97;
} // namespace progress

// Time limits of the stages, in seconds.
namespace limit {
constexpr double slicing = 180;
constexpr double trimming = 300;
constexpr double summary = 90;
constexpr double compressing = 600;
// Lower bound of every chunk's limit, however short the chunk.
constexpr double chunkAtLeast = 120;
// A chunk may take this many times its own length: whisper on the device, the cloud AI.
constexpr double whisperPerAudioSecond = 5;
constexpr double cloudPerAudioSecond = 2;
} // namespace limit

// A step the job outlives: a cancel passes on; any other failure is logged as prefix, its message and
// suffix, kept in `failure` when given, and the step answers none.
template<class T, class Step>
[[nodiscard]] QCoro::Task<std::optional<T>> guardStep(Step step, QString prefix, QString suffix = {},
                                                      std::exception_ptr *failure = nullptr)
{
    // The step is called inside the try, so a throw while it builds its task is handled like one
    // thrown while awaiting it.
    try {
        auto running = step();
        T value = co_await std::move(running);
        co_return value;
    } catch (const ProcessingCancelledException &) {
        throw;
    } catch (const std::exception &e) {
        logLine(prefix + errorText(e) + suffix);
        if (failure)
            *failure = std::current_exception();
        co_return std::nullopt;
    }
}

// The text, then the next sentence: an error that already ends a sentence gets no second full stop.
QString thenSentence(const QString &text, const QString &next)
{
    // Full stop, exclamation and question marks, the ellipsis, and their full-width forms.
    static const QString stops = QStringLiteral(".!?\u2026\u3002\uFF01\uFF1F");
    const bool ended = !text.isEmpty() && stops.contains(text.back());
    // Example: "Timed out." and "Tap…" give "Timed out. Tap…"; "Timed out" gets the full stop
    // added and gives the same result. An empty text gives ". Tap…".
    return text + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + next;
}

// The end text of a job none of whose chunks could be transcribed: the cause, and how to try again.
QString transcriptionFailedStage(std::exception_ptr failure)
{
    try {
        // Rethrown only to pick the text by exception type; both callers pass a failure they have
        // checked is set.
        std::rethrow_exception(failure);
    } catch (const SpeechModelMissingException &e) {
        // A non-empty reason is shortened with textPrefix to 120 and put in brackets; an empty one
        // adds nothing.
        return QStringLiteral("No speech model: it could not be downloaded")
            + (e.reason.isEmpty() ? QString() : QStringLiteral(" (") + textPrefix(e.reason, 120) + QStringLiteral(")"))
            + QStringLiteral(". Download it on the Record tab, then tap Redo transcript");
    } catch (const std::exception &e) {
        return thenSentence(QStringLiteral("Transcription failed: ") + textPrefix(errorText(e), 160).trimmed(),
                            QStringLiteral("Tap Redo transcript to try again"));
    }
}

// Values fixed when the job starts, and what it has made so far.
struct RecordingContext
{
    std::shared_ptr<const RecordingJob> job;
    std::shared_ptr<JobRun> run;
    std::shared_ptr<JobServices> services;
    // The services' summary language when set and non-empty, else the job's language name.
    QString summaryLanguage;
    // Both defaults are placeholders: process always overwrites detailLevel and duration.
    int detailLevel = 2;
    int duration = 600;
    QString modeName;
    // Slices to delete when process ends; slice never adds the source or the job's own recording.
    QStringList temporaryFiles;
    // Set only when trimming wrote a separate file; process deletes it at the end.
    std::optional<QString> trimmedFile;
    // Why no chunk at all could be transcribed; none when one could, or none was tried.
    std::optional<QString> transcriptionFailure;
};

// The cutting and trimming workers cannot be stopped half-way: when their stage has already ended (time
// limit, cancel) nobody takes what they make, so they delete it themselves.
[[nodiscard]] QCoro::Task<QList<QString>> sliceForStage(std::shared_ptr<JobServices> services, QString source,
                                                        ChunkPlan plan, bool isWav, CancelToken stageEnded)
{
    auto cut = services->sliceToFiles(source, plan, isWav);
    QList<QString> files = co_await std::move(cut);
    // Checked only after the cut has finished, since it cannot be interrupted; the files are
    // returned even then.
    if (stageEnded.isCancelled())
        AudioService::discardLateFiles(files, source);
    co_return files;
}

[[nodiscard]] QCoro::Task<VadTrimResult> trimForStage(std::shared_ptr<JobServices> services, QString audioPath,
                                                      CancelToken stageEnded)
{
    auto trim = services->trimWavSilence(audioPath);
    VadTrimResult result = co_await std::move(trim);
    // An untrimmed result names the original recording, which must not be discarded; hence the
    // wasTrimmed check.
    if (stageEnded.isCancelled() && result.wasTrimmed)
        AudioService::discardLateFiles({result.audioPath}, audioPath);
    co_return result;
}

struct SlicedFiles
{
    // Paths in plan order, index for index with starts.
    QList<QString> files;
    QList<double> starts; // start of each file on the sliced audio's timeline
};

// Cuts the audio by the plan. A failure, or a result that does not cover every planned range, goes
// with the whole file: a skipped range would lose its audio and shift every later marker.
[[nodiscard]] QCoro::Task<SlicedFiles> slice(RecordingContext &ctx, QString source, ChunkPlan plan, bool isWav)
{
    const QString kind = isWav ? QStringLiteral("WAV") : QStringLiteral("M4A");
    // runStage is built inside guardStep's lambda, so any non-cancel failure of the stage ends in
    // the whole-file fallback.
    auto cut = [run = ctx.run, services = ctx.services, source, plan, isWav] {
        auto work = [services, source, plan, isWav](CancelToken ended) {
            return sliceForStage(services, source, plan, isWav, ended);
        };
        return run->runStage<QList<QString>>(std::move(work), limit::slicing);
    };
    auto guarded = guardStep<QList<QString>>(std::move(cut), kTag + kind + QStringLiteral(" segmentation failed: "),
                                             QStringLiteral(", using whole file"));
    const std::optional<QList<QString>> cutFiles = co_await std::move(guarded);
    bool failed = !cutFiles;
    const QList<QString> files = cutFiles.value_or(QList<QString>());
    // Every returned file other than the source and the recording is marked for deletion, even
    // when the result is rejected below.
    for (const QString &f : files) {
        if (f != source && (!ctx.job->audioPath || f != *ctx.job->audioPath))
            ctx.temporaryFiles.append(f);
    }
    // Example: a plan of 3 ranges that yields 2 files is rejected; a single file equal to the
    // source is accepted as the whole-file answer.
    if (!failed && (files.isEmpty() || files.size() != plan.ranges.size()) && files != QList<QString>{source}) {
        logLine(kTag
                + QStringLiteral("%1 segmentation gave %2/%3 chunks, using whole file")
                      .arg(kind)
                      .arg(files.size())
                      .arg(plan.ranges.size()));
        failed = true;
    }
    SlicedFiles out;
    // The whole file starts at 0 on its own timeline; otherwise each file starts where its planned
    // range starts.
    if (failed || files == QList<QString>{source}) {
        out.files = {source};
        out.starts = {0.0};
    } else {
        out.files = files;
        for (const AudioChunkRange &r : plan.ranges)
            out.starts.append(r.startSec);
    }
    co_return out;
}

QString splittingStage(int n)
{
    // A count of 1 gives "chunk"; any other count, 0 included, gives "chunks".
    return QStringLiteral("Splitting into %1 chunk%2 (on-device)").arg(n).arg(n == 1 ? "" : "s");
}

[[nodiscard]] QCoro::Task<void> writeTranscript(std::shared_ptr<JobRun> run, QString joined)
{
    // No update is sent for an empty join, for example while every chunk so far is blank.
    if (joined.isEmpty())
        co_return;
    MeetingNote::Changes changes{.transcript = joined};
    auto update = run->updateNote(changes);
    co_await std::move(update);
}

[[nodiscard]] QCoro::Task<QString> onDevicePath(RecordingContext &ctx)
{
    // Called only when the job has an audio path, which transcribeAndSummarise checks first.
    const QString audioPath = *ctx.job->audioPath;
    ctx.run->setStage(QStringLiteral("Trimming silence (on-device)"), progress::trimming);
    auto trimming = [run = ctx.run, services = ctx.services, audioPath] {
        auto work = [services, audioPath](CancelToken ended) { return trimForStage(services, audioPath, ended); };
        return run->runStage<VadTrimResult>(std::move(work), limit::trimming);
    };
    auto guarded = guardStep<VadTrimResult>(std::move(trimming), kTag + QStringLiteral("VAD failed: "),
                                            QStringLiteral(", passthrough"));
    const std::optional<VadTrimResult> trimmed = co_await std::move(guarded);
    // A failed trim falls back to passing the recording through at the job's duration, so
    // transcription still covers the whole audio.
    const VadTrimResult trim = trimmed ? *trimmed : VadTrimResult::passthrough(audioPath, ctx.duration);
    // Kept only when trimming made a new file, so process never deletes the recording.
    if (trim.wasTrimmed && trim.audioPath != audioPath)
        ctx.trimmedFile = trim.audioPath;
    const QString source = trim.audioPath;
    // Chunks are planned over the speech left after trimming, and the speech segments are passed
    // only then.
    const double planDuration = trim.wasTrimmed ? trim.speechSeconds : double(ctx.duration);
    std::optional<QList<SpeechSegment>> segments;
    if (trim.wasTrimmed)
        segments = trim.segments;

    const ChunkPlan plan = ctx.services->planChunks(planDuration, segments);
    ctx.run->setStage(splittingStage(plan.chunkCount), progress::splitting);
    auto slicing = slice(ctx, source, plan, true);
    const SlicedFiles sliced = co_await std::move(slicing);

    // Never 0, because slice falls back to the whole file when it gets no usable files.
    const int n = int(sliced.files.size());
    // Example: 600 s in 3 chunks gives max(5 × 200, 120) = 1000 s per chunk; 60 s in 3 chunks
    // gives max(100, 120) = 120 s.
    const double chunkLimit = std::max(limit::whisperPerAudioSecond * std::ceil(planDuration / n), limit::chunkAtLeast);
    QStringList texts;
    QList<double> offsets;
    int failed = 0;
    std::exception_ptr firstFailure;
    // Chunks run one after another. A failed chunk adds an empty text, which joinWithTimeMarkers
    // skips, so the later chunks keep their own markers.
    for (int k = 1; k <= n; ++k) {
        ctx.run->setStage(QStringLiteral("Transcribing chunk %1/%2 (on-device · Whisper)").arg(k).arg(n),
                          double(k - 1) / n * progress::chunksSpan + progress::chunksStart);
        auto transcribing = [run = ctx.run, services = ctx.services, file = sliced.files[k - 1],
                             code = ctx.job->languageCode, chunkLimit] {
            auto work = [services, file, code](CancelToken cancel) { return services->transcribe(file, code, cancel); };
            return run->runStage<QString>(std::move(work), chunkLimit);
        };
        std::exception_ptr chunkFailure;
        auto guarded = guardStep<QString>(std::move(transcribing),
                                          kTag + QStringLiteral("Whisper chunk %1/%2 failed: ").arg(k).arg(n), {},
                                          &chunkFailure);
        const std::optional<QString> raw = co_await std::move(guarded);
        // Only the first failure is kept, for the end text.
        if (!firstFailure)
            firstFailure = chunkFailure;
        const QString text = raw ? raw->trimmed() : QString();
        if (!raw)
            ++failed;
        texts.append(text);
        // The start on the trimmed timeline is mapped back to the recording's time, so markers
        // match the original audio; a missing start counts as 0.
        offsets.append(trim.trimmedTimeToOriginal(sliced.starts.value(k - 1, 0.0)));
        // The note's transcript is rewritten after every chunk, so the partial transcript shows
        // while later chunks run.
        auto write = writeTranscript(ctx.run, RecordingJob::joinWithTimeMarkers(texts, offsets));
        co_await std::move(write);
    }
    if (failed > 0)
        logLine(kTag + QStringLiteral("Whisper: %1/%2 chunks failed").arg(failed).arg(n));
    // The failure text is set only when every chunk failed; partial success leaves
    // transcriptionFailure empty.
    if (failed == n && firstFailure)
        ctx.transcriptionFailure = transcriptionFailedStage(firstFailure);
    ctx.run->setStage(QStringLiteral("Transcript ready"), progress::transcriptReady);
    co_return RecordingJob::joinWithTimeMarkers(texts, offsets);
}

// Shared by all cloud workers: next hands out chunk indices, and results holds each chunk's text
// at its own index, so order is kept whatever order the chunks finish in.
struct CloudState
{
    QList<QString> files;
    QList<double> starts;
    QStringList results;
    int next = 0;
    int finished = 0;
    int failed = 0;
    std::exception_ptr firstFailure;
    // Overwritten by cloudPath before any worker starts.
    double limit = limit::chunkAtLeast;
};

// Takes chunk indices until none are left; w serves only to name the worker in logs.
[[nodiscard]] QCoro::Task<void> cloudWorker(const RecordingContext *ctx, std::shared_ptr<CloudState> st, int w)
{
    const int n = int(st->files.size());
    for (;;) {
        // The post-increment claims an index, so the workers take the chunks in turn.
        const int i = st->next++;
        if (i >= n)
            co_return;
        // A cancel is held until the transcript so far has been written, then rethrown, which ends
        // this worker.
        std::exception_ptr cancelled;
        try {
            auto work = [services = ctx->services, file = st->files[i], language = ctx->summaryLanguage,
                         level = ctx->detailLevel](CancelToken cancel) {
                return services->processAudio(file, language, level, cancel);
            };
            auto stage = ctx->run->runStage<AiResult>(std::move(work), st->limit);
            const AiResult result = co_await std::move(stage);
            st->results[i] = result.transcript.trimmed();
        } catch (const ProcessingCancelledException &) {
            cancelled = std::current_exception();
        } catch (const std::exception &e) {
            logLine(kTag + QStringLiteral("Gemini chunk %1 (worker %2) failed: ").arg(i).arg(w) + errorText(e));
            ++st->failed;
            if (!st->firstFailure)
                st->firstFailure = std::current_exception();
            // A failed chunk leaves an empty slot, which the join skips.
            st->results[i].clear();
        }
        ++st->finished;
        // Progress counts finished chunks, not indices: with 3 of 6 done, the bar is at 0.1 + 3/6
        // × 0.55 = 0.375.
        ctx->run->setStage(QStringLiteral("Transcribing chunk %1/%2 (cloud, ×3 parallel)").arg(st->finished).arg(n),
                           double(st->finished) / n * progress::chunksSpan + progress::chunksStart);
        auto write = writeTranscript(ctx->run, RecordingJob::joinWithTimeMarkers(st->results, st->starts));
        co_await std::move(write);
        if (cancelled)
            std::rethrow_exception(cancelled);
    }
}

[[nodiscard]] QCoro::Task<QString> cloudPath(RecordingContext &ctx)
{
    const QString audioPath = *ctx.job->audioPath;
    // Planned over the whole recording with no speech segments, since the cloud path does no
    // trimming.
    const ChunkPlan plan = ctx.services->planChunks(ctx.duration, std::nullopt);
    ctx.run->setStage(splittingStage(plan.chunkCount), progress::splitting);
    auto slicing = slice(ctx, audioPath, plan, false);
    const SlicedFiles sliced = co_await std::move(slicing);

    // Counted by the files actually sent: on this host that is one whole-file request.
    auto st = std::make_shared<CloudState>();
    st->files = sliced.files;
    st->starts = sliced.starts;
    const int n = int(st->files.size());
    for (int i = 0; i < n; ++i)
        st->results.append(QString());
    // Example: 900 s in 3 files gives max(2 × 300, 120) = 600 s per chunk.
    st->limit = std::max(limit::cloudPerAudioSecond * std::ceil(double(ctx.duration) / n), limit::chunkAtLeast);

    std::vector<QCoro::Task<void>> workers;
    // Three workers at most, and fewer when there are fewer files.
    for (int w = 0; w < std::min(n, 3); ++w)
        workers.push_back(cloudWorker(&ctx, st, w));
    std::exception_ptr firstFailure;
    // Every worker is awaited, even after one has thrown, because each holds a pointer to ctx and
    // the shared state; only then is the first exception rethrown.
    for (auto &worker : workers) {
        try {
            co_await std::move(worker);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);

    const QString transcript = RecordingJob::joinWithTimeMarkers(st->results, st->starts);
    if (st->failed > 0)
        logLine(kTag + QStringLiteral("Gemini: %1/%2 chunks failed").arg(st->failed).arg(n));
    ctx.run->setStage(QStringLiteral("Transcript ready"), progress::transcriptReady);

    if (st->failed == n) {
        logLine(kTag + QStringLiteral("Gemini: all chunks failed — skipping audio token charge"));
        if (st->firstFailure)
            ctx.transcriptionFailure = transcriptionFailedStage(st->firstFailure);
    } else {
        const auto note = ctx.services->noteById(ctx.job->noteId);
        // Based on the note's stored duration, rounded; 0 when the note or its duration is
        // missing.
        const int seconds = note && note->durationSeconds() ? int(std::llround(*note->durationSeconds())) : 0;
        // Example: 1200 estimated tokens over 4 files with 1 failed counts llround(3 × 300) = 900.
        const double perFile = double(ctx.services->estimateAudioTokens(seconds)) / n;
        ctx.services->addTokenUsage(int(std::llround((n - st->failed) * perFile)), 0, ctx.services->aiUseProxy());
    }
    co_return transcript;
}

// Asks for the summary and saves the analysed note; false when the AI answer could not be had.
[[nodiscard]] QCoro::Task<bool> summariseAndSave(RecordingContext &ctx, QString transcript)
{
    // An empty transcript or an unconfigured AI returns false without a request, which sends the
    // caller to writeFallback.
    if (transcript.isEmpty() || !ctx.services->aiConfigured())
        co_return false;
    // The context outlives the step: this coroutine waits for it.
    auto analyseAndSave = [c = &ctx, transcript]() -> QCoro::Task<bool> {
        c->run->setStage(QStringLiteral("Extracting summary & action items (cloud AI)"), progress::summary);
        auto work
            = [services = c->services, transcript, level = c->detailLevel,
               vocabulary = c->services->recentTagVocabulary(), language = c->summaryLanguage](CancelToken cancel) {
                  return services->reAnalyze(transcript, level, vocabulary, language, cancel);
              };
        auto stage = c->run->runStage<AiResult>(std::move(work), limit::summary);
        const AiResult result = co_await std::move(stage);

        c->run->setStage(QStringLiteral("Saving result…"), progress::saving);
        OrderedMap<QString> transcripts;
        // Existing per-language transcripts are carried over when the note still exists, and the
        // new one is added to them.
        if (const auto note = c->services->noteById(c->job->noteId))
            transcripts = note->transcriptsByLang();
        // A job without a language code files the AI's transcript under "auto".
        const QString code = c->job->languageCode.isEmpty() ? QStringLiteral("auto") : c->job->languageCode;
        transcripts.insert(code, result.transcript);
        MeetingNote::Changes changes
            = JobServices::analysisChanges(result, c->detailLevel).merged(MeetingNote::Changes::processingEnded());
        // The note's transcript becomes the one the AI returns, not the one that was sent.
        changes.transcript = result.transcript;
        changes.transcriptsByLang = transcripts;
        changes.transcriptionMode = c->modeName;
        auto update = c->run->updateNote(changes);
        co_await std::move(update);
        co_return true;
    };
    // Any non-cancel failure, in the request or in the save, makes this return false; a cancel
    // still propagates.
    auto guarded = guardStep<bool>(std::move(analyseAndSave), QStringLiteral("[AI] reAnalyze error: "));
    const std::optional<bool> saved = co_await std::move(guarded);
    if (!saved)
        co_return false;

    // Counted once the note is saved, without waiting for the counters.
    const bool proxy = ctx.services->aiUseProxy();
    if (proxy)
        ctx.services->incrementGeminiSummary();
    // Example: a 6000-character transcript adds 6000 / 4 + 500 = 2000 as the second count.
    ctx.services->addTokenUsage(0, int(transcript.size() / 4) + 500, proxy);
    co_return true;
}

// Without an AI answer the note keeps its transcript under a title and summary made here.
[[nodiscard]] QCoro::Task<void> writeFallback(RecordingContext &ctx, QString transcript)
{
    const auto note = ctx.services->noteById(ctx.job->noteId);
    if (!note || !note->processing())
        co_return; // gone, or already ended by the runner
    MeetingNote::Changes changes;
    if (!transcript.isEmpty()) {
        const DateTime now = DateTime::nowLocal();
        // With a transcript: a title from the current local time, the first 200 characters as the
        // summary, and tags naming the recording and its mode.
        changes = MeetingNote::Changes::processingEnded().merged({
            .transcript = transcript,
            .title = RecordingJob::fallbackTitle(now.month(), now.day(), now.hour(), now.minute()),
            .summary = RecordingJob::fallbackSummary(transcript),
            .tags = QStringList{QStringLiteral("recording"), ctx.modeName},
            .transcriptionMode = ctx.modeName,
            .aiTier = QStringLiteral("device"),
        });
    } else {
        // Without one, the note ends with the all-chunks failure text when one was set, else "No
        // transcript captured".
        const QString reason = ctx.transcriptionFailure.value_or(QStringLiteral("No transcript captured"));
        changes = MeetingNote::Changes::processingEnded(reason).merged({.transcriptionMode = ctx.modeName});
        // The reason stays on the note after the job has ended.
        ctx.run->endWithStage(reason);
    }
    auto update = ctx.run->updateNote(changes);
    co_await std::move(update);
}

// Steps 1 to 6; false for an empty recording (nothing more to do).
[[nodiscard]] QCoro::Task<bool> transcribeAndSummarise(RecordingContext &ctx)
{
    const RecordingJob &job = *ctx.job;
    ctx.run->setStage(QStringLiteral("Preparing audio…"), progress::preparing);
    // A job without an audio path skips the file checks; then only the live-transcript mode can
    // produce text.
    if (job.audioPath) {
        const QFileInfo file(*job.audioPath);
        // A missing file throws, which process turns into the failed stage.
        if (!file.exists())
            throw AudioFileException("Audio file not found: " + *job.audioPath);
        const qint64 size = file.size();
        // Under 1024 bytes counts as no audio: the note ends as an empty, local-only recording,
        // and nothing else runs.
        if (size < 1024) {
            logLine(kTag + QStringLiteral("Audio file too small (%1B) — no real audio captured").arg(size));
            const MeetingNote::Changes changes = MeetingNote::Changes::processingEnded().merged({
                .title = QStringLiteral("Empty recording"),
                .summary = QStringLiteral("No audio was captured. If on simulator, use a real device to record."),
                .localOnly = true,
                .transcriptionMode = ctx.modeName,
            });
            auto update = ctx.run->updateNote(changes);
            co_await std::move(update);
            co_return false;
        }
    }

    QString transcript;
    switch (job.mode) {
    case TranscriptionMode::speechToText:
        ctx.run->setStage(QStringLiteral("Reading live transcript (on-device)"), progress::liveTranscript);
        transcript = job.liveTranscript.trimmed();
        break;
    case TranscriptionMode::whisper:
        if (job.audioPath) {
            auto path = onDevicePath(ctx);
            transcript = co_await std::move(path);
        }
        break;
    case TranscriptionMode::gemini:
        // Without a configured AI, cloud mode gets no transcript and ends through writeFallback.
        if (ctx.services->aiConfigured() && job.audioPath) {
            auto path = cloudPath(ctx);
            transcript = co_await std::move(path);
        }
        break;
    }

    auto usage = JobServices::awaitUsageLoaded(ctx.services, ctx.run);
    co_await std::move(usage);
    auto summary = summariseAndSave(ctx, transcript);
    const bool saved = co_await std::move(summary);
    if (!saved) {
        auto fallback = writeFallback(ctx, transcript);
        co_await std::move(fallback);
    }
    // True even when the fallback was written, so process may still compress.
    co_return true;
}

void removeQuietly(const QString &path)
{
    // A failed removal is ignored.
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// The WAV goes only once the note file names the M4A, so neither the note file nor the recording's record
// (which names the WAV until its note is on disk) ever names a missing file.
[[nodiscard]] QCoro::Task<void> compress(RecordingContext &ctx)
{
    // Reached only after a full whisper run on a .wav path.
    const QString wavPath = *ctx.job->audioPath;
    try {
        ctx.run->setStage(MeetingNoteRepository::compressingStage, progress::compressing);
        // The note is already saved: a cancel no longer cuts this short, only its own limit does.
        auto work = [services = ctx.services, wavPath](CancelToken) { return services->convertWavToM4a(wavPath); };
        auto stage = ctx.run->runStageIgnoringCancel<QString>(std::move(work), limit::compressing);
        const QString path = co_await std::move(stage);
        // When the returned path equals the WAV's, the note and the files are left as they are.
        if (path != wavPath) {
            MeetingNote::Changes changes{.localAudioPath = path};
            auto update = ctx.run->updateNote(changes);
            co_await std::move(update);
            auto saving = ctx.services->notesOnDisk();
            if (!co_await std::move(saving)) {
                // A later save may still store either name: both files stay.
                logLine(kTag + QStringLiteral("The note is not on disk; keeping both ") + wavPath
                        + QStringLiteral(" and ") + path);
                co_return;
            }
            // Whichever file the note names stays; the job may have ended before or during the write.
            const auto note = ctx.services->noteById(ctx.job->noteId);
            // A note that names some third path keeps both files.
            if (note && note->localAudioPath() == path)
                removeQuietly(wavPath);
            else if (!note || note->localAudioPath() == wavPath)
                removeQuietly(path); // not taken up: the copy would be an orphan
        }
    } catch (const ProcessingCancelledException &) {
        // Failures here are only logged, so compression never fails a job whose note is already
        // saved.
        logLine(kTag + QStringLiteral("Compression cancelled (note already saved)"));
    } catch (const std::exception &e) {
        logLine(kTag + QStringLiteral("WAV→M4A compression failed: ") + errorText(e));
    }
}

} // namespace

QCoro::Task<void> RecordingJob::process(std::shared_ptr<const RecordingJob> job, std::shared_ptr<JobRun> run,
                                        std::shared_ptr<JobServices> services)
{
    RecordingContext ctx;
    ctx.job = job;
    ctx.run = run;
    ctx.services = services;
    const auto summaryLanguage = services->summaryLanguage();
    ctx.summaryLanguage = summaryLanguage && !summaryLanguage->isEmpty() ? *summaryLanguage : job->languageName;
    // A locked detail level takes the default level; otherwise the level is always 2.
    ctx.detailLevel = services->detailLevelLocked() ? services->defaultDetailLevel() : 2;
    ctx.duration = job->effectiveDuration();
    ctx.modeName = transcriptionModeName(job->mode);

    bool fullRun = false;
    std::exception_ptr failure;
    // Every exception is caught, so the cleanup below runs before anything is rethrown.
    try {
        auto block = transcribeAndSummarise(ctx);
        fullRun = co_await std::move(block);
    } catch (...) {
        failure = std::current_exception();
    }

    // Temporary and trimmed files are removed on every outcome, success, failure or cancel; the
    // recording itself is never removed here.
    for (const QString &file : std::as_const(ctx.temporaryFiles)) {
        if (!job->audioPath || file != *job->audioPath)
            removeQuietly(file);
    }
    if (ctx.trimmedFile && (!job->audioPath || *ctx.trimmedFile != *job->audioPath))
        removeQuietly(*ctx.trimmedFile);

    if (failure) {
        try {
            // Rethrown only to sort by type: a cancel leaves at once without writing a failed
            // stage, and anything else is logged and marks the note before being rethrown.
            std::rethrow_exception(failure);
        } catch (const ProcessingCancelledException &) {
            throw;
        } catch (const std::exception &e) {
            logLine(kTag + QStringLiteral("Error in _process: ") + errorText(e));
        } catch (...) {
            logLine(kTag + QStringLiteral("Error in _process: unknown error"));
        }
        const auto failed = MeetingNote::Changes::processingEnded(QStringLiteral("Failed — tap to retry"));
        // A failure while writing the failed stage is logged, so the original error is still the
        // one rethrown.
        try {
            auto write = run->updateNote(failed);
            co_await std::move(write);
        } catch (...) {
            logCaught(kTag + QStringLiteral("Writing the failed stage failed: "));
        }
        std::rethrow_exception(failure);
    }

    // Compression follows only a complete on-device run on a WAV; an empty recording returns false
    // and skips it.
    if (fullRun && job->mode == TranscriptionMode::whisper && job->audioPath
        && job->audioPath->endsWith(QLatin1String(".wav"))) {
        auto step = compress(ctx);
        co_await std::move(step);
    }
}

QString RecordingJob::formatTimeMarker(double seconds)
{
    // Non-finite seconds become 0; the rest are rounded to the nearest second.
    qint64 s = std::isfinite(seconds) ? std::llround(seconds) : 0;
    // Clamped to 0..359999 s, that is up to 99:59:59, so hours never need three digits.
    s = std::clamp<qint64>(s, 0, 359999);
    const qint64 h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Example: 65.4 s gives "[01:05]"; 3725 s gives "[01:02:05]".
    if (h == 0)
        return QStringLiteral("[") + two(m) + QStringLiteral(":") + two(sec) + QStringLiteral("]");
    return QStringLiteral("[") + two(h) + QStringLiteral(":") + two(m) + QStringLiteral(":") + two(sec)
        + QStringLiteral("]");
}

QString RecordingJob::joinWithTimeMarkers(const QStringList &texts, const QList<double> &offsets)
{
    QString out;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString text = texts[i].trimmed();
        // Blank texts, such as failed chunks, add neither text nor marker.
        if (text.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QStringLiteral("\n\n");
        // Each block is its marker, a newline and the text, with a blank line between blocks; a
        // missing offset reads as 0.
        out += formatTimeMarker(offsets.value(i, 0.0)) + QLatin1Char('\n') + text;
    }
    return out;
}

QString RecordingJob::fallbackTitle(int month, int day, int hour, int minute)
{
    return PendingNoteBuilder::title(QStringLiteral("Recording"), month, day, hour, minute);
}

QString RecordingJob::fallbackSummary(const QString &transcript)
{
    // Up to 200 characters pass unchanged; longer text is cut with textPrefix to 200 and ends in
    // three dots.
    if (transcript.size() <= 200)
        return transcript;
    return textPrefix(transcript, 200) + QStringLiteral("...");
}

} // namespace norvel
