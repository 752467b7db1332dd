#pragma once

#include "core/utils/provider_container.h"
#include "data/models/meeting_note.h"
#include "services/background_processing_notifier.h"
#include "services/job_services.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace norvel::test {

// The job bodies' services with every outside call scriptable. Unscripted calls go to the real
// service (note store, settings, audio tools), or answer plainly (AI, whisper).
class ScriptedJobServices : public JobServices
{
public:
    using JobServices::JobServices;

    std::function<QCoro::Task<AiResult>(QString path, QString language, int level, CancelToken)> onProcessAudio;
    std::function<QCoro::Task<AiResult>(QString transcript, int level, QStringList tags, QString language, CancelToken)>
        onReAnalyze;
    std::function<QCoro::Task<AiResult>(AiResult source, QString language, CancelToken)> onTranslate;
    std::function<QCoro::Task<QString>(QString transcript, QString language, CancelToken)> onTranslateTranscript;
    std::function<QCoro::Task<QString>(QString path, QString code, CancelToken)> onTranscribe;
    std::function<QCoro::Task<VadTrimResult>(QString path)> onTrim;
    std::function<ChunkPlan(double total, std::optional<QList<SpeechSegment>>)> onPlan;
    std::function<QCoro::Task<QList<QString>>(QString path, ChunkPlan plan, bool isWav)> onSlice;
    std::function<QCoro::Task<QString>(QString wavPath)> onConvert;
    std::function<QCoro::Task<void>()> onLoadUsage;
    // Runs at every count, to look at the note as it is at that moment.
    std::function<void()> onCount;

    std::optional<QString> summaryLanguageValue;
    int defaultLevel = 1;
    bool levelLocked = true;
    QStringList vocabulary;
    bool configured = true;
    bool proxy = true;
    bool usageIsLoaded = true;

    // What the bodies asked for.
    int aiCalls = 0;
    QList<int> reAnalyzeLevels;
    QStringList reAnalyzeLanguages;
    QStringList processAudioLanguages;
    QStringList processAudioFiles;
    QStringList transcribedFiles;
    int audioTokens = 0;
    int outputTokens = 0;
    QList<bool> tokenProxyFlags;
    int summaries = 0;
    int usageLoads = 0;

    std::optional<QString> summaryLanguage() override { return summaryLanguageValue; }
    int defaultDetailLevel() override { return defaultLevel; }
    bool detailLevelLocked() override { return levelLocked; }
    QStringList recentTagVocabulary() override { return vocabulary; }
    bool aiConfigured() override { return configured; }
    bool aiUseProxy() override { return proxy; }

    QCoro::Task<AiResult> processAudio(QString path, QString language, int level, CancelToken cancel) override;
    QCoro::Task<AiResult> reAnalyze(QString transcript, int level, QStringList tags, QString language,
                                    CancelToken cancel) override;
    QCoro::Task<AiResult> translate(AiResult source, QString language, CancelToken cancel) override;
    QCoro::Task<QString> translateTranscript(QString transcript, QString language, CancelToken cancel) override;
    QCoro::Task<QString> transcribe(QString path, QString code, CancelToken cancel) override;
    QCoro::Task<VadTrimResult> trimWavSilence(QString path) override;
    ChunkPlan planChunks(double total, std::optional<QList<SpeechSegment>> segments) override;
    QCoro::Task<QList<QString>> sliceToFiles(QString path, ChunkPlan plan, bool isWav) override;
    QCoro::Task<QString> convertWavToM4a(QString wavPath) override;
    bool usageLoaded() override { return usageIsLoaded; }
    QCoro::Task<void> loadUsage() override;
    void addTokenUsage(int audioInput, int output, bool proxyFlag) override;
    void incrementGeminiSummary() override;
};

// Waits until the token fires (or forever): a stuck call that only a time limit or a cancel ends.
QCoro::Task<void> hangUntilCancelled(CancelToken cancel);

// A private home, the real note store and the real runner, over scripted services (every time limit
// shrunk to a millisecond a second) or over the real ones (real limits).
class ProcessingHarness
{
public:
    // home: an existing folder to use instead of a fresh one (another run of the program).
    explicit ProcessingHarness(bool scripted = true, const QString &home = {});
    ~ProcessingHarness();

    ProviderContainer container;
    std::shared_ptr<ScriptedJobServices> services;
    BackgroundProcessingNotifier &runner();

    QString home() const { return m_homePath; }
    // Stores a pending note (processing, tag "recording") and returns its id.
    QString createPendingNote(MeetingNote note = MeetingNote({.transcript = QString()}));
    std::optional<MeetingNote> note(const QString &id);
    // Every distinct stage text and progress the note showed, in order.
    QList<QPair<QString, double>> stagesOf(const QString &id) const { return m_stages.value(id); }
    QStringList stageTextsOf(const QString &id) const;
    bool idle() { return runner().state().isEmpty(); }

    // A 16 kHz mono 16-bit WAV of `seconds`, a tone where `loud` says, silence elsewhere.
    static QString writeWav(const QString &path, double seconds, std::function<bool(double t)> loud = {});

private:
    void recordStages();

    QTemporaryDir m_home;
    QString m_homePath;
    QByteArray m_previousHome;
    QHash<QString, QList<QPair<QString, double>>> m_stages;
};

} // namespace norvel::test
