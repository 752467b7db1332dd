/*
 * Forwards each job operation to the collaborator that owns it, looked up through m_with at the
 * moment of the call, and adds the few job helpers that need more than one call. awaitUsageLoaded
 * runs the usage load as a JobRun stage with its own time limit, and meetingPoints and
 * analysisChanges turn an AiResult into the note fields a job writes.
 */
#include "services/job_services.h"

#include "core/utils/log.h"
#include "core/utils/unawaited.h"
#include "data/repositories/meeting_note_repository.h"
#include "services/ai_service.h"
#include "services/audio_segmenter.h"
#include "services/audio_service.h"
#include "services/job_run.h"
#include "services/usage_service.h"
#include "services/whisper_service.h"

namespace norvel {

namespace {
// How long a job waits for the usage record before it counts without it, in seconds.
constexpr double kUsageLoadLimitSeconds = 30;
} // namespace

std::optional<MeetingNote> JobServices::noteById(const QString &id)
{
    // notes() is called again on every use, so a rebuilt repository is picked up between calls.
    return m_with.notes().getById(id);
}

QCoro::Task<bool> JobServices::notesOnDisk()
{
    return m_with.notes().changesOnDisk();
}

std::optional<QString> JobServices::summaryLanguage()
{
    return m_with.summaryLanguage();
}

int JobServices::defaultDetailLevel()
{
    return m_with.defaultDetailLevel();
}

bool JobServices::detailLevelLocked()
{
    return m_with.detailLevelLocked();
}

QStringList JobServices::recentTagVocabulary()
{
    return m_with.recentTagVocabulary();
}

bool JobServices::aiConfigured()
{
    return m_with.ai().isConfigured();
}

bool JobServices::aiUseProxy()
{
    return m_with.ai().useProxy;
}

QCoro::Task<AiResult> JobServices::processAudio(QString audioPath, QString language, int detailLevel,
                                                CancelToken cancel)
{
    return m_with.ai().processAudio(std::move(audioPath), std::move(language), detailLevel, cancel);
}

QCoro::Task<AiResult> JobServices::reAnalyze(QString transcript, int detailLevel, QStringList knownTags,
                                             QString language, CancelToken cancel)
{
    return m_with.ai().reAnalyze(std::move(transcript), detailLevel, std::move(knownTags), std::move(language), cancel);
}

QCoro::Task<AiResult> JobServices::translate(AiResult source, QString language, CancelToken cancel)
{
    return m_with.ai().translate(std::move(source), std::move(language), cancel);
}

QCoro::Task<QString> JobServices::translateTranscript(QString transcript, QString language, CancelToken cancel)
{
    return m_with.ai().translateTranscript(std::move(transcript), std::move(language), cancel);
}

QCoro::Task<QString> JobServices::transcribe(QString wavPath, QString languageCode, CancelToken cancel)
{
    return m_with.whisper().transcribe(std::move(wavPath), std::move(languageCode), cancel);
}

QCoro::Task<VadTrimResult> JobServices::trimWavSilence(QString wavPath)
{
    return m_with.segmenter().trimWavSilence(std::move(wavPath));
}

ChunkPlan JobServices::planChunks(double totalSeconds, std::optional<QList<SpeechSegment>> segments)
{
    return m_with.segmenter().planChunks(totalSeconds, segments);
}

QCoro::Task<QList<QString>> JobServices::sliceToFiles(QString path, ChunkPlan plan, bool isWav)
{
    return m_with.segmenter().sliceToFiles(std::move(path), std::move(plan), isWav);
}

QCoro::Task<QString> JobServices::convertWavToM4a(QString wavPath)
{
    // The wavPath is moved into the call, so the caller's copy is not reused here.
    return m_with.audio().convertWavToM4a(std::move(wavPath), true);
}

bool JobServices::usageLoaded()
{
    return m_with.usage().isLoaded;
}

QCoro::Task<void> JobServices::loadUsage()
{
    return m_with.usage().load();
}

void JobServices::addTokenUsage(int audioInput, int output, bool proxy)
{
    // The proxy flag decides which counter the tokens land on: true counts them as the built-in
    // AI's, false as the user's own key's.
    const UsageSource source = proxy ? UsageSource::ourGemini : UsageSource::userGemini;
    // The task is handed to unawaited, so this returns before the counter is written.
    unawaited(m_with.addTokenUsage(source, audioInput, output));
}

void JobServices::incrementGeminiSummary()
{
    unawaited(m_with.incrementGeminiSummary());
}

int JobServices::estimateAudioTokens(int seconds)
{
    // The estimate is narrowed to int for callers that add it to other int counts.
    return int(UsageService::estimateAudioTokens(seconds));
}

QCoro::Task<void> JobServices::awaitUsageLoaded(std::shared_ptr<JobServices> services, std::shared_ptr<JobRun> run)
{
    // An already loaded record needs no stage, so no time limit or cancel check applies.
    if (services->usageLoaded())
        co_return;
    try {
        // The lambda ignores the stage's token and holds its own shared_ptr, so services outlives
        // the load even if the job drops its copy.
        auto work = [services](CancelToken) { return services->loadUsage(); };
        // The 30 s limit goes through the run's toMs, so a run with a different
        // milliseconds-per-second scale shortens or stretches it.
        auto stage = run->runStage<void>(std::move(work), kUsageLoadLimitSeconds);
        co_await std::move(stage);
    } catch (const ProcessingCancelledException &) {
        throw;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[BackgroundProcessing] Usage record not loaded: ") + QString::fromUtf8(e.what()));
    }
}

QList<MeetingPoint> JobServices::meetingPoints(const QList<AiResult::Point> &points)
{
    QList<MeetingPoint> out;
    // Only null strings are replaced: a point with an empty but non-null type keeps the empty
    // type, and a null text becomes "".
    for (const auto &p : points)
        out.append(MeetingPoint{p.type.isNull() ? QStringLiteral("discussion") : p.type,
                                p.text.isNull() ? QString("") : p.text});
    return out;
}

// Sets only the analysis fields; other note fields stay as they are in the returned Changes.
// aiTier is always set from result.tier, and detailLevel records the level the analysis was asked
// for.
MeetingNote::Changes JobServices::analysisChanges(const AiResult &result, int detailLevel)
{
    MeetingNote::Changes c;
    c.title = result.title;
    c.summary = result.summary;
    c.points = meetingPoints(result.points);
    c.participants = result.participants;
    c.tags = result.tags;
    c.category = result.category;
    c.aiTier.emplace(result.tier);
    c.generatedDetailLevel = detailLevel;
    return c;
}

} // namespace norvel
