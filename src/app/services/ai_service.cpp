/*
 * Runs note analysis requests in one of two modes selected by useProxy. The proxy mode sends an
 * action-tagged JSON request through CloudFunctionsClient; the direct mode builds a prompt with
 * AiPrompts and calls the GeminiClient created by configure. Each public request checks cloud-AI
 * consent and sign-in before any network work, except that translateTranscript first returns empty
 * for a blank transcript. Proxy replies are read by readProxyReply and, for analyses, parsed by
 * AiResponseParser like direct answers. Direct-mode calls need configure to have run first,
 * otherwise they throw.
 */
#include "services/ai_service.h"

#include "core/utils/formatters.h"
#include "core/utils/json_text.h"
#include "core/utils/log.h"
#include "core/utils/unawaited.h"
#include "services/ai_exceptions.h"
#include "services/ai_prompts.h"
#include "services/ai_response_parser.h"
#include "services/app_version_service.h"
#include "services/cloud_auth.h"
#include "services/cloud_functions_client.h"
#include "services/gemini_client.h"
#include "services/telemetry_service.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace norvel {

namespace {

// GCC 12 destroys some temporaries in a co_await operand twice, so every argument of an awaited call
// in this file is a named value.
const std::optional<GeminiClient::InlineData> kNoInlineData;

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The proxy reply's data as a map with text-or-absent "text" and "tier".
struct ProxyReply
{
    QString text;
    std::optional<QString> tier;
};

ProxyReply readProxyReply(const QJsonValue &data)
{
    // Only an object is accepted. "text" and "tier" may each be absent, null or a string; any
    // other type throws before either value is read.
    if (!data.isObject())
        throw AiException(QStringLiteral("AI service returned an unexpected shape: ")
                          + AiResponseParser::typeName(data));
    const QJsonObject map = data.toObject();
    ProxyReply out;
    for (const QString &key : {QStringLiteral("text"), QStringLiteral("tier")}) {
        const QJsonValue v = map.value(key);
        if (!v.isUndefined() && !v.isNull() && !v.isString())
            throw AiException(QStringLiteral("AI service returned an unexpected shape: \"") + key
                              + QStringLiteral("\" is ") + AiResponseParser::typeName(v));
    }
    // An absent or null text becomes an empty string, which callers treat as an empty reply. tier
    // is set only when it is a string.
    out.text = map.value(QStringLiteral("text")).toString();
    if (map.value(QStringLiteral("tier")).isString())
        out.tier = map.value(QStringLiteral("tier")).toString();
    return out;
}

// An answer that leaked as JSON despite the plain-text request: a list of lines or {speaker, text}
// objects, or one JSON string. Anything else stays as it came.
QString unwrapJsonLeak(const QString &answer)
{
    if (answer.startsWith(QLatin1Char('"'))) {
        // A reply that starts with a quote is parsed inside a one-element array. For example,
        // "\"Hola\"" yields Hola. Anything that does not parse as one string is returned
        // unchanged.
        const QJsonDocument doc = JsonText::parse(QByteArray("[") + answer.toUtf8() + QByteArray("]"));
        if (doc.isArray() && doc.array().size() == 1 && doc.array().first().isString())
            return doc.array().first().toString();
        return answer;
    }
    if (!answer.startsWith(QLatin1Char('[')) && !answer.startsWith(QLatin1Char('{')))
        return answer;
    const QJsonDocument doc = JsonText::parse(answer.toUtf8());
    // A top-level object parses but is not an array, so it is returned unchanged.
    if (!doc.isArray())
        return answer;
    QStringList lines;
    for (const QJsonValue &element : doc.array()) {
        if (element.isObject()) {
            const QJsonObject o = element.toObject();
            const auto field = [&o](const char *name) {
                const QJsonValue v = o.value(QLatin1String(name));
                return v.isUndefined() || v.isNull() ? QString() : AiResponseParser::valueText(v);
            };
            const QString speaker = field("speaker");
            const QString text = field("text");
            // An element with both speaker and text becomes "speaker: text", text alone stays as
            // is, and elements with neither are skipped. For example,
            // [{"speaker":"A","text":"hi"},"bye"] gives "A: hi\nbye".
            if (!speaker.isEmpty() && !text.isEmpty())
                lines << speaker + QStringLiteral(": ") + text;
            else if (!text.isEmpty())
                lines << text;
        } else if (element.isString()) {
            lines << element.toString();
        }
    }
    // When nothing usable was found, the original text is kept instead of an empty result.
    if (lines.isEmpty())
        return answer;
    logLine(QStringLiteral("[AiService] translateTranscript: recovered ") + QString::number(lines.size())
            + QStringLiteral(" lines from JSON-leak response"));
    return lines.join(QLatin1Char('\n'));
}

QString stripCodeFence(QString answer)
{
    if (!answer.startsWith(QLatin1String("```")))
        return answer;
    // The opening fence line, including a tag such as "json", is dropped up to the first newline.
    // A closing fence is chopped, and the rest is trimmed.
    const qsizetype newline = answer.indexOf(QLatin1Char('\n'), 1);
    if (newline >= 0)
        answer = answer.mid(newline + 1);
    if (answer.endsWith(QLatin1String("```")))
        answer.chop(3);
    return answer.trimmed();
}

// Kept out of the coroutine: a QObject living across a suspension point in a coroutine frame is
// destroyed wrongly by GCC 12.
QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AiException(QStringLiteral("Could not read audio file: ") + path);
    return file.readAll();
}

QJsonArray pointsJson(const QList<AiResult::Point> &points)
{
    QJsonArray out;
    for (const AiResult::Point &p : points)
        out.append(QJsonObject{{QStringLiteral("type"), p.type}, {QStringLiteral("text"), p.text}});
    return out;
}

} // namespace

AiService::AiService(AppVersionService &appVersion, TelemetryService &telemetry, CloudAuth &auth)
    : m_appVersion(appVersion), m_telemetry(telemetry), m_auth(auth)
{ }
AiService::~AiService() = default;

void AiService::configure(const QString &apiKey)
{
    // Any previous client is replaced by one for the new key; useProxy only changes the log line
    // here.
    m_apiKey = apiKey;
    m_model = std::make_shared<GeminiClient>(apiKey);
    logLine(QStringLiteral("[AiService] Configured with Gemini 2.5 Flash")
            + (useProxy ? QStringLiteral(" (proxy mode)") : QString()));
}

QString AiService::audioMimeType(const QString &path)
{
    // Any path not ending in ".wav", in any case, is sent as audio/mp4.
    return path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) ? QStringLiteral("audio/wav")
                                                                     : QStringLiteral("audio/mp4");
}

void AiService::requireCloudAiConsent() const
{
    if (!hasConsent)
        throw CloudAiConsentDeniedException();
}

void AiService::requireSignedIn() const
{
    // Sign-in needs both a current user from CloudAuth and the isSignedIn flag.
    if (!m_auth.currentUser() || !isSignedIn)
        throw CloudAiSignInRequiredException();
}

QCoro::Task<QJsonValue> AiService::callProxy(QJsonObject request, CancelToken cancel)
{
    try {
        const QString version = co_await m_appVersion.currentVersion();
        request.insert(QStringLiteral("appVersion"), version);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[AiService] could not read app version: ") + errorText(e));
    }
    try {
        const QJsonValue data(request);
        const QJsonValue result = co_await CloudFunctionsClient::call(m_auth, proxyFunction, data, proxyTimeoutMs,
                                                                      cancel, maxProxyReplyBytes);
        co_return result;
    } catch (const CloudFunctionsException &e) {
        // Only the "unauthenticated" code maps to the sign-in exception; every other proxy failure
        // is rethrown unchanged.
        if (e.code() == QLatin1String("unauthenticated")) {
            logLine(QStringLiteral("[AiService] proxy rejected: unauthenticated → prompting sign-in"));
            throw CloudAiSignInRequiredException();
        }
        throw;
    }
}

QCoro::Task<AiResult> AiService::proxyCall(QJsonObject request, CancelToken cancel)
{
    requireCloudAiConsent();
    requireSignedIn();
    const QJsonValue data = co_await callProxy(request, cancel);
    const ProxyReply reply = readProxyReply(data);
    if (reply.text.isEmpty())
        throw AiException(QStringLiteral("Empty response from the AI service"));
    // failedTranscript is used when the answer carries no transcript.
    co_return AiResponseParser::parseAiResult(AiResponseParser::safeJsonDecode(reply.text), failedTranscript,
                                              reply.tier);
}

QCoro::Task<AiResult> AiService::processAudio(QString audioPath, QString language, int detailLevel, CancelToken cancel)
{
    requireCloudAiConsent();
    requireSignedIn();
    // The checks run as consent, sign-in, file existence, then size, so a missing or oversized
    // file is reported before any bytes are read.
    if (!QFileInfo(audioPath).isFile())
        throw AiException(QStringLiteral("Audio file not found: ") + audioPath);
    // Refused here rather than after minutes of upload: the service would refuse it anyway.
    const qint64 requestBytes = requestBytesFor(QFileInfo(audioPath).size());
    // The message shows megabytes with one decimal. For example, 21500000 bytes to send appear as
    // "21.5".
    if (requestBytes > maxRequestBytes)
        throw AiException(
            QStringLiteral("Audio too large for one AI request: %1 MB to send, the service accepts at most %2 MB")
                .arg(QString::number(requestBytes / 1e6, 'f', 1))
                .arg(maxRequestBytes / 1000 / 1000));
    QByteArray bytes = readWholeFile(audioPath);
    logLine(QStringLiteral("[AiService] Processing audio: ") + audioPath + QStringLiteral(" (")
            + QString::number(bytes.size()) + QStringLiteral(" bytes), lang=") + language);
    const QString mimeType = audioMimeType(audioPath);

    if (useProxy) {
        QJsonObject request{{QStringLiteral("action"), QStringLiteral("processAudio")},
                            {QStringLiteral("audioBase64"), QString::fromLatin1(bytes.toBase64())},
                            {QStringLiteral("audioMimeType"), mimeType},
                            {QStringLiteral("language"), language}};
        // The raw buffer is cleared once its base64 text is in the request, so the awaited call
        // holds only the request's copy.
        bytes.clear();
        const AiResult result = co_await proxyCall(request, cancel);
        co_return result;
    }

    // Without configure there is no client, and the call fails before a prompt is built.
    if (!m_model)
        throw AiException(QStringLiteral("AI service not configured. Please set your AI API key in Settings."));
    // The local copy of the shared pointer keeps this client alive across the await, even if
    // configure replaces m_model meanwhile.
    const std::shared_ptr<GeminiClient> model = m_model;
    try {
        const QString prompt = AiPrompts::audioAnalysis(language, detailLevel);
        const std::optional<GeminiClient::InlineData> audio(GeminiClient::InlineData{mimeType, bytes});
        bytes.clear();
        const std::optional<QString> text
            = co_await model->generateContent(prompt, audio, true, cancel, directTimeoutMs);
        // The preview is masked and cut to 200 characters. It is logged before the empty check, so
        // an empty answer still leaves a log line.
        logLine(QStringLiteral("[AiService] Response received: ")
                + textPrefix(model->mask(text.value_or(QString())), 200) + QStringLiteral("..."));
        if (!text || text->isEmpty())
            throw AiException(QStringLiteral("Empty response from AI"));
        co_return AiResponseParser::parseAiResult(AiResponseParser::safeJsonDecode(*text), failedTranscript,
                                                  QStringLiteral("byo"));
    } catch (const std::exception &e) {
        const QString err = model->mask(errorText(e));
        logLine(QStringLiteral("[AiService] Error: ") + err);
        QVariantMap ctx;
        ctx.insert(QStringLiteral("op"), QStringLiteral("analyzeAudio"));
        ctx.insert(QStringLiteral("err"), err);
        unawaited(m_telemetry.event(QStringLiteral("gemini_proxy_failed"), ctx));
        throw;
    }
}

QCoro::Task<AiResult> AiService::reAnalyze(QString transcript, int detailLevel, QStringList knownTags, QString language,
                                           CancelToken cancel)
{
    requireCloudAiConsent();
    requireSignedIn();
    logLine(QStringLiteral("[AiService] Re-analyzing transcript (") + QString::number(transcript.size())
            + QStringLiteral(" chars), lang=") + language + QStringLiteral(", detail=") + QString::number(detailLevel)
            + QStringLiteral(", knownTags=") + QString::number(knownTags.size()));

    if (useProxy) {
        QJsonObject request{{QStringLiteral("action"), QStringLiteral("reAnalyze")},
                            {QStringLiteral("transcript"), transcript},
                            {QStringLiteral("language"), language},
                            {QStringLiteral("detailLevel"), detailLevel >= 0 && detailLevel <= 2 ? detailLevel : 1}};
        if (!knownTags.isEmpty())
            request.insert(QStringLiteral("knownTags"), QJsonArray::fromStringList(knownTags));
        AiResult r = co_await proxyCall(request, cancel);
        // The proxy's transcript is replaced by the one sent, and participants are cleared, so a
        // reanalysis through the proxy returns none.
        r.transcript = transcript;
        r.participants.clear();
        co_return r;
    }

    if (!m_model)
        throw AiException(QStringLiteral("AI service not configured. Please set your AI API key in Settings."));
    const std::shared_ptr<GeminiClient> model = m_model;
    try {
        const QString prompt = AiPrompts::transcriptAnalysis(language, detailLevel, knownTags, transcript);
        const std::optional<QString> text
            = co_await model->generateContent(prompt, kNoInlineData, true, cancel, directTimeoutMs);
        if (!text || text->isEmpty())
            throw AiException(QStringLiteral("Empty response from AI"));
        // The sent transcript is the fallback, so an answer without a transcript keeps the input.
        co_return AiResponseParser::parseAiResult(AiResponseParser::safeJsonDecode(*text), transcript,
                                                  QStringLiteral("byo"));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[AiService] Re-analyze error: ") + model->mask(errorText(e)));
        throw;
    }
}

QCoro::Task<AiResult> AiService::translate(AiResult source, QString language, CancelToken cancel)
{
    requireCloudAiConsent();
    requireSignedIn();
    logLine(QStringLiteral("[AiService] Translating to ") + language);

    if (useProxy) {
        // The proxy receives the source analysis without participants or tier.
        const QJsonObject sourceAnalysis{{QStringLiteral("transcript"), source.transcript},
                                         {QStringLiteral("title"), source.title},
                                         {QStringLiteral("summary"), source.summary},
                                         {QStringLiteral("tags"), QJsonArray::fromStringList(source.tags)},
                                         {QStringLiteral("category"), source.category},
                                         {QStringLiteral("points"), pointsJson(source.points)}};
        QJsonObject request;
        request.insert(QStringLiteral("action"), QStringLiteral("translate"));
        request.insert(QStringLiteral("sourceAnalysis"), sourceAnalysis);
        request.insert(QStringLiteral("language"), language);
        // As in reAnalyze, the result keeps the source transcript and has no participants.
        AiResult r = co_await proxyCall(request, cancel);
        r.transcript = source.transcript;
        r.participants.clear();
        co_return r;
    }

    if (!m_model)
        throw AiException(QStringLiteral("AI service not configured."));
    const std::shared_ptr<GeminiClient> model = m_model;
    try {
        const QString prompt = AiPrompts::analysisTranslation(language, source);
        const std::optional<QString> text
            = co_await model->generateContent(prompt, kNoInlineData, true, cancel, directTimeoutMs);
        if (!text || text->isEmpty())
            throw AiException(QStringLiteral("Empty response"));
        QJsonObject object = AiResponseParser::safeJsonDecode(*text);
        // The source transcript is written into the decoded object before parsing, overriding any
        // transcript the model returned.
        object.insert(QStringLiteral("transcript"), source.transcript);
        co_return AiResponseParser::parseAiResult(object, source.transcript, QStringLiteral("byo"));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[AiService] Translate error: ") + model->mask(errorText(e)));
        throw;
    }
}

QCoro::Task<QString> AiService::translateTranscript(QString transcript, QString language, CancelToken cancel)
{
    // A blank transcript returns an empty string before the consent and sign-in checks, so this
    // case never throws.
    if (transcript.trimmed().isEmpty())
        co_return QString();
    requireCloudAiConsent();
    requireSignedIn();
    logLine(QStringLiteral("[AiService] Translating transcript (") + QString::number(transcript.size())
            + QStringLiteral(" chars) → ") + language);

    if (useProxy) {
        QJsonObject request;
        request.insert(QStringLiteral("action"), QStringLiteral("translateTranscript"));
        request.insert(QStringLiteral("transcript"), transcript);
        request.insert(QStringLiteral("language"), language);
        const QJsonValue data = co_await callProxy(request, cancel);
        const ProxyReply reply = readProxyReply(data);
        if (reply.text.isEmpty())
            throw AiException(QStringLiteral("Empty translation from proxy"));
        // Proxy text is returned without the JSON-leak and code-fence cleanup applied to direct
        // answers.
        co_return reply.text;
    }

    if (!m_model)
        throw AiException(QStringLiteral("AI service not configured."));
    // Plain prose is asked for, so the request does not ask for a JSON response.
    const std::shared_ptr<GeminiClient> model = m_model;
    const QString prompt = AiPrompts::transcriptTranslation(language, transcript);
    const std::optional<QString> text
        = co_await model->generateContent(prompt, kNoInlineData, false, cancel, directTimeoutMs);
    // A whitespace-only answer also counts as empty.
    if (!text || text->trimmed().isEmpty())
        throw AiException(QStringLiteral("Empty translation response"));
    // The trimmed answer is first unwrapped from leaked JSON, then stripped of a code fence. For
    // example, "```text\nBonjour\n```" passes the first step unchanged and becomes "Bonjour".
    co_return stripCodeFence(unwrapJsonLeak(text->trimmed()));
}

} // namespace norvel
