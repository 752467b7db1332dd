#pragma once

#include "core/utils/cancel_token.h"
#include "services/ai_result.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace norvel {

class AppVersionService;
class CloudAuth;
class GeminiClient;
class TelemetryService;

// The generative-AI client: direct to the Gemini API with the user's own key, or through the
// "geminiProxy" cloud function. The root view copies the consent decision and the signed-in state into
// it; every operation checks both before it logs, reads a file or sends anything. The key notifier sets
// useProxy and calls configure.
//
// Every operation takes a cancel token: when the caller gives up (a stage's time limit, a cancelled job)
// the request in flight is aborted, so no tokens are spent on an answer nobody reads.
class AiService
{
public:
    AiService(AppVersionService &appVersion, TelemetryService &telemetry, CloudAuth &auth);
    ~AiService();

    bool hasConsent = false;
    bool isSignedIn = false;
    // True: every operation goes through the cloud function.
    bool useProxy = false;

    // Replaces the key and the direct-mode model; leaves useProxy alone.
    void configure(const QString &apiKey);
    const QString &apiKey() const { return m_apiKey; }
    bool hasModel() const { return m_model != nullptr; }
    bool isConfigured() const { return useProxy || !m_apiKey.isEmpty(); }

    [[nodiscard]] QCoro::Task<AiResult> processAudio(QString audioPath, QString language, int detailLevel = 1,
                                                     CancelToken cancel = {});
    [[nodiscard]] QCoro::Task<AiResult> reAnalyze(QString transcript, int detailLevel, QStringList knownTags,
                                                  QString language, CancelToken cancel = {});
    [[nodiscard]] QCoro::Task<AiResult> translate(AiResult source, QString language, CancelToken cancel = {});
    [[nodiscard]] QCoro::Task<QString> translateTranscript(QString transcript, QString language,
                                                           CancelToken cancel = {});

    // The transcript of an answer that came without one; callers compare with it to tell that nothing was
    // transcribed.
    static inline const QString failedTranscript = QStringLiteral("Transcription failed");

    // The MIME type an audio file is sent with.
    static QString audioMimeType(const QString &path);

    static constexpr int proxyTimeoutMs = 120000;
    // The direct mode's own limit for one request, as long as the proxy's; tests shorten it.
    int directTimeoutMs = proxyTimeoutMs;
    // Proxy replies carry the answer inside JSON: the same cap as a direct answer.
    static constexpr qint64 maxProxyReplyBytes = 16LL * 1024 * 1024;
    // The AI service refuses a request larger than this, the audio's base64 text included.
    static constexpr qint64 maxRequestBytes = 20LL * 1000 * 1000;
    // Room kept for the prompt and the JSON around the audio.
    static constexpr qint64 requestOverheadBytes = 64LL * 1024;
    // The size of a request that carries this much audio.
    static qint64 requestBytesFor(qint64 audioBytes) { return (audioBytes + 2) / 3 * 4 + requestOverheadBytes; }
    static inline const QString proxyFunction = QStringLiteral("geminiProxy");

private:
    void requireCloudAiConsent() const;
    void requireSignedIn() const;
    [[nodiscard]] QCoro::Task<AiResult> proxyCall(QJsonObject request, CancelToken cancel);
    [[nodiscard]] QCoro::Task<QJsonValue> callProxy(QJsonObject request, CancelToken cancel);

    AppVersionService &m_appVersion;
    TelemetryService &m_telemetry;
    CloudAuth &m_auth;
    std::shared_ptr<GeminiClient> m_model;
    QString m_apiKey;
};

} // namespace norvel
