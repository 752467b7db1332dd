/*
 * Implements the scripted job services and the processing harness that wraps them. Each AI or
 * whisper call records its arguments and then hands over to the test's matching hook when one is
 * set, or else answers with fixed text built from its input. The audio tool calls fall back to the
 * base JobServices instead. The harness points the program's home at a temporary folder through
 * NORVEL_HOME_OVERRIDE, can swap the background runner for one built on these services, waits for
 * the note list to load, and then records each note's stage changes as the list reports them.
 */
#include "processing_harness.h"

#include "config/note_providers.h"
#include "config/processing_providers.h"
#include "coro_test.h"
#include "services/wav_writer.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>

namespace norvel::test {

// Polls the token every 2 ms instead of waiting on a signal, so it ends within about that long
// after a cancel. It then throws, so the caller sees a failed call rather than a result.
QCoro::Task<void> hangUntilCancelled(CancelToken cancel)
{
    while (!cancel.isCancelled())
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    throw std::runtime_error("aborted");
}

QCoro::Task<AiResult> ScriptedJobServices::processAudio(QString path, QString language, int level, CancelToken cancel)
{
    // The call is counted and its arguments kept before the hook runs, so a test sees it even when
    // the hook hangs or throws.
    ++aiCalls;
    processAudioFiles << path;
    processAudioLanguages << language;
    if (onProcessAudio) {
        auto answer = onProcessAudio(path, language, level, cancel);
        co_return co_await std::move(answer);
    }
    AiResult r;
    // The default names the file: a path ending in chunk1.wav gives "speech of chunk1.wav", so a
    // test can tell which file each transcript came from.
    r.transcript = QStringLiteral("speech of ") + QFileInfo(path).fileName();
    co_return r;
}

QCoro::Task<AiResult> ScriptedJobServices::reAnalyze(QString transcript, int level, QStringList tags, QString language,
                                                     CancelToken cancel)
{
    ++aiCalls;
    reAnalyzeLevels << level;
    reAnalyzeLanguages << language;
    if (onReAnalyze) {
        auto answer = onReAnalyze(transcript, level, tags, language, cancel);
        co_return co_await std::move(answer);
    }
    // Without a hook, the answer keeps the transcript and fills every other field with fixed
    // values; the second point has an empty first field.
    AiResult r;
    r.transcript = transcript;
    r.title = QStringLiteral("Weekly sync");
    r.summary = QStringLiteral("We met.");
    r.tags = {QStringLiteral("team")};
    r.category = QStringLiteral("standup");
    r.points = {{QStringLiteral("action"), QStringLiteral("Send notes")}, {QString(), QStringLiteral("Budget")}};
    r.participants = {QStringLiteral("Ana")};
    r.tier = QStringLiteral("standard");
    co_return r;
}

QCoro::Task<AiResult> ScriptedJobServices::translate(AiResult source, QString language, CancelToken cancel)
{
    ++aiCalls;
    if (onTranslate) {
        auto answer = onTranslate(source, language, cancel);
        co_return co_await std::move(answer);
    }
    // Copies the source and prefixes title and summary with the language. For example, "de" and
    // "Weekly sync" give "de: Weekly sync". Participants are cleared.
    AiResult r = source;
    r.title = language + QStringLiteral(": ") + source.title;
    r.summary = language + QStringLiteral(": ") + source.summary;
    r.participants = {};
    r.tier = QStringLiteral("standard");
    co_return r;
}

QCoro::Task<QString> ScriptedJobServices::translateTranscript(QString transcript, QString language, CancelToken cancel)
{
    ++aiCalls;
    if (onTranslateTranscript) {
        auto answer = onTranslateTranscript(transcript, language, cancel);
        co_return co_await std::move(answer);
    }
    // For example, "fr" and "hello" give "[fr] hello".
    co_return QStringLiteral("[") + language + QStringLiteral("] ") + transcript;
}

QCoro::Task<QString> ScriptedJobServices::transcribe(QString path, QString code, CancelToken cancel)
{
    // Transcription is not counted in aiCalls; only its file is kept.
    transcribedFiles << path;
    if (onTranscribe) {
        auto answer = onTranscribe(path, code, cancel);
        co_return co_await std::move(answer);
    }
    co_return QStringLiteral("words of ") + QFileInfo(path).fileName();
}

QCoro::Task<VadTrimResult> ScriptedJobServices::trimWavSilence(QString path)
{
    // This is not a coroutine: the hook's task or the base class's task is returned as it is.
    if (onTrim)
        return onTrim(path);
    return JobServices::trimWavSilence(path);
}

ChunkPlan ScriptedJobServices::planChunks(double total, std::optional<QList<SpeechSegment>> segments)
{
    if (onPlan)
        return onPlan(total, segments);
    return JobServices::planChunks(total, segments);
}

QCoro::Task<QList<QString>> ScriptedJobServices::sliceToFiles(QString path, ChunkPlan plan, bool isWav)
{
    if (onSlice)
        return onSlice(path, plan, isWav);
    return JobServices::sliceToFiles(path, plan, isWav);
}

QCoro::Task<QString> ScriptedJobServices::convertWavToM4a(QString wavPath)
{
    if (onConvert)
        return onConvert(wavPath);
    return JobServices::convertWavToM4a(wavPath);
}

QCoro::Task<void> ScriptedJobServices::loadUsage()
{
    // The load is counted first. usageIsLoaded turns true only after the hook's task finishes, so
    // while a hook hangs, usageLoaded() keeps whatever the test set.
    ++usageLoads;
    if (onLoadUsage) {
        auto load = onLoadUsage();
        co_await std::move(load);
    }
    usageIsLoaded = true;
}

void ScriptedJobServices::incrementGeminiSummary()
{
    // The summary count grows before onCount runs, so the hook already sees it.
    ++summaries;
    if (onCount)
        onCount();
}

void ScriptedJobServices::addTokenUsage(int audioInput, int output, bool proxyFlag)
{
    // Unlike the summary count, onCount runs here before the token totals grow, so the hook sees
    // the totals without this addition.
    if (onCount)
        onCount();
    audioTokens += audioInput;
    outputTokens += output;
    tokenProxyFlags << proxyFlag;
}

ProcessingHarness::ProcessingHarness(bool scripted, const QString &home)
    : m_homePath(home.isEmpty() ? m_home.path() : home)
{
    // The previous value is kept so the destructor can restore it. When the variable was not set,
    // qgetenv gives a null array, and the destructor unsets it instead.
    m_previousHome = qgetenv("NORVEL_HOME_OVERRIDE");
    qputenv("NORVEL_HOME_OVERRIDE", m_homePath.toUtf8());
    // The services are built from this container's collaborators either way, but only a scripted
    // harness hands them to the runner.
    services = std::make_shared<ScriptedJobServices>(jobCollaborators(container));
    if (scripted) {
        auto fake = services;
        // The override is registered before anything reads the provider, so the first read builds
        // this runner.
        container.overrideWith(backgroundProcessingProvider, [fake](ProviderContainer &c) {
            auto runner = makeBackgroundProcessingNotifier(c, [fake] { return fake; });
            runner->setTimeScaleForTesting(1.0); // a "second" of every limit lasts 1 ms
            return runner;
        });
    }
    auto &notes = container.read(meetingNotesProvider);
    // The note list is loaded before the change handler is connected, so recording starts from a
    // ready list.
    runTask(notes.ready());
    QObject::connect(&notes, &NotifierBase::changed, &notes, [this] { recordStages(); });
}

ProcessingHarness::~ProcessingHarness()
{
    // Providers are disposed first, while the override still points at this harness's home.
    container.disposeAll();
    if (m_previousHome.isNull())
        qunsetenv("NORVEL_HOME_OVERRIDE");
    else
        qputenv("NORVEL_HOME_OVERRIDE", m_previousHome);
}

BackgroundProcessingNotifier &ProcessingHarness::runner()
{
    return container.read(backgroundProcessingProvider);
}

QString ProcessingHarness::createPendingNote(MeetingNote note)
{
    MeetingNote::Changes pending;
    pending.processing = true;
    pending.tags = QStringList{QStringLiteral("recording")};
    const auto created = runTask(container.read(meetingNotesProvider).createNote(note.copyWith(pending)));
    // Returns an empty string when creation failed or the stored note has no id.
    return created && created->id() ? *created->id() : QString();
}

std::optional<MeetingNote> ProcessingHarness::note(const QString &id)
{
    return container.read(meetingNoteRepositoryProvider).getById(id);
}

QStringList ProcessingHarness::stageTextsOf(const QString &id) const
{
    QStringList out;
    // Consecutive repeats of one text are collapsed. For example, (Transcribing, 0.2),
    // (Transcribing, 0.5), (Saving, -1) give Transcribing, Saving.
    for (const auto &[text, progress] : m_stages.value(id))
        if (out.isEmpty() || out.last() != text)
            out << text;
    return out;
}

void ProcessingHarness::recordStages()
{
    // Runs on each change of the note list; nothing is recorded while the list has no value.
    const auto *list = container.read(meetingNotesProvider).state().valueOrNull();
    if (!list)
        return;
    for (const MeetingNote &n : *list) {
        if (!n.id() || !n.processingStage())
            continue;
        auto &seen = m_stages[*n.id()];
        // A missing progress is stored as -1. A pair is appended only when it differs from the
        // last one seen for that note, so repeated change signals add nothing.
        const QPair<QString, double> now{*n.processingStage(), n.processingProgress().value_or(-1)};
        if (seen.isEmpty() || seen.last() != now)
            seen.append(now);
    }
}

QString ProcessingHarness::writeWav(const QString &path, double seconds, std::function<bool(double)> loud)
{
    const int rate = 16000;
    // At 16000 samples a second, 1.5 seconds gives 24000 samples, which is 48000 bytes of 16-bit
    // PCM.
    const qint64 samples = qint64(seconds * rate);
    QByteArray pcm(samples * 2, '\0');
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    for (qint64 i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        // With no loud function every sample is tone: a 440 Hz sine at amplitude 8000, stored
        // little-endian.
        const bool on = loud ? loud(t) : true;
        out[i] = qToLittleEndian<qint16>(on ? qint16(8000 * std::sin(2 * M_PI * 440 * t)) : 0);
    }
    WavWriter::writeFile(path, rate, 1, 16, pcm);
    return path;
}

} // namespace norvel::test
