#pragma once

#include "core/utils/cancel_token.h"
#include "data/models/meeting_note.h"
#include "services/ai_result.h"
#include "services/chunk_plan.h"
#include "services/monthly_usage.h"
#include "services/vad_trim_result.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace norvel {

class AiService;
class AudioSegmenter;
class AudioService;
class JobRun;
class MeetingNoteRepository;
class UsageService;
class WhisperService;

// Everything the job bodies reach outside the runner, in one place. Each operation hands the call to the
// service that owns it (note store, settings, AI client, whisper model, audio tools, usage counters);
// tests replace single operations to make a step fail, hang or answer as they need.
class JobServices
{
public:
    // Where each collaborator comes from. Looked up at every use: a service may be rebuilt (a new AI key,
    // say) while a job runs.
    struct Collaborators
    {
        std::function<MeetingNoteRepository &()> notes;
        std::function<AiService &()> ai;
        std::function<WhisperService &()> whisper;
        std::function<AudioSegmenter &()> segmenter;
        std::function<AudioService &()> audio;
        std::function<UsageService &()> usage;
        std::function<std::optional<QString>()> summaryLanguage;
        std::function<int()> defaultDetailLevel;
        std::function<bool()> detailLevelLocked;
        std::function<QStringList()> recentTagVocabulary;
        // The month's usage counters.
        std::function<QCoro::Task<void>(UsageSource source, int audioInput, int output)> addTokenUsage;
        std::function<QCoro::Task<void>()> incrementGeminiSummary;
    };

    explicit JobServices(Collaborators collaborators) : m_with(std::move(collaborators)) { }
    virtual ~JobServices() = default;

    virtual std::optional<MeetingNote> noteById(const QString &id);
    // Waits for the note store's pending saves: true when every change made before the call is on disk.
    [[nodiscard]] virtual QCoro::Task<bool> notesOnDisk();

    // Settings, read when a job starts.
    virtual std::optional<QString> summaryLanguage();
    virtual int defaultDetailLevel();
    virtual bool detailLevelLocked();
    virtual QStringList recentTagVocabulary();

    virtual bool aiConfigured();
    virtual bool aiUseProxy();
    [[nodiscard]] virtual QCoro::Task<AiResult> processAudio(QString audioPath, QString language, int detailLevel,
                                                             CancelToken cancel);
    [[nodiscard]] virtual QCoro::Task<AiResult> reAnalyze(QString transcript, int detailLevel, QStringList knownTags,
                                                          QString language, CancelToken cancel);
    [[nodiscard]] virtual QCoro::Task<AiResult> translate(AiResult source, QString language, CancelToken cancel);
    [[nodiscard]] virtual QCoro::Task<QString> translateTranscript(QString transcript, QString language,
                                                                   CancelToken cancel);

    [[nodiscard]] virtual QCoro::Task<QString> transcribe(QString wavPath, QString languageCode, CancelToken cancel);

    [[nodiscard]] virtual QCoro::Task<VadTrimResult> trimWavSilence(QString wavPath);
    virtual ChunkPlan planChunks(double totalSeconds, std::optional<QList<SpeechSegment>> segments);
    [[nodiscard]] virtual QCoro::Task<QList<QString>> sliceToFiles(QString path, ChunkPlan plan, bool isWav);
    // The M4A made from the WAV, which is kept; the WAV's own path when nothing was converted.
    [[nodiscard]] virtual QCoro::Task<QString> convertWavToM4a(QString wavPath);

    // Usage counters; neither is waited for, and a failure stays with the counter. `proxy` counts the
    // tokens as the built-in cloud AI's, else as the user's own key's.
    virtual bool usageLoaded();
    [[nodiscard]] virtual QCoro::Task<void> loadUsage();
    virtual void addTokenUsage(int audioInput, int output, bool proxy);
    virtual void incrementGeminiSummary();
    virtual int estimateAudioTokens(int seconds);

    // Waits, within a short limit, for the usage record to be read before anything is counted against
    // it. A slow or failing read only affects the counters, never the job's result; a cancel passes on.
    [[nodiscard]] static QCoro::Task<void> awaitUsageLoaded(std::shared_ptr<JobServices> services,
                                                            std::shared_ptr<JobRun> run);

    // Key points of an AI answer as a note stores them: a missing type reads "discussion".
    static QList<MeetingPoint> meetingPoints(const QList<AiResult::Point> &points);
    // The note fields an analysis writes: title, summary, tags, category, points, participants, the
    // detail level it was made at and the AI tier.
    static MeetingNote::Changes analysisChanges(const AiResult &result, int detailLevel);

protected:
    Collaborators m_with;
};

} // namespace norvel
