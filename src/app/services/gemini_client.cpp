/*
 * Builds one generateContent request for the stored model, posts it through RestCall with the key
 * in a header, and turns the reply into text or an AiException. The constructor only stores the
 * key and model name. mask scrubs the key from error text built from the server's reply, so the
 * HTTP-error path goes through it. Cancellation, transport failure, a non-2xx status, an
 * unparsable body and a non-array candidates field each end the call in a throw; an empty
 * candidates list answers nothing.
 */
#include "services/gemini_client.h"

#include "core/utils/deployment.h"
#include "core/utils/json_text.h"
#include "core/utils/log.h"
#include "services/ai_exceptions.h"
#include "services/rest_call.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace norvel {

GeminiClient::GeminiClient(QString apiKey, QString model) : m_apiKey(std::move(apiKey)), m_model(std::move(model))
{ }

QString GeminiClient::mask(QString text) const
{
    // An empty key is skipped, so a client built without one leaves the text untouched.
    if (!m_apiKey.isEmpty())
        text.replace(m_apiKey, QStringLiteral("***"));
    return text;
}

QCoro::Task<std::optional<QString>> GeminiClient::generateContent(QString prompt, std::optional<InlineData> inlineData,
                                                                  bool jsonResponse, CancelToken cancel,
                                                                  int timeoutMs) const
{
    const QUrl url(Deployment::get().geminiBaseUrl + QStringLiteral("/v1beta/models/") + m_model
                   + QStringLiteral(":generateContent"));
    // The check runs before any body is built, so the key is never placed on a connection
    // Deployment rejects.
    if (!Deployment::safeForSecrets(url))
        throw AiException(QStringLiteral("Refusing to send the API key over an insecure connection"));

    // The prompt is always the first part; the inline data, base64 encoded, follows as a second
    // part when given.
    QJsonArray parts{QJsonObject{{QStringLiteral("text"), prompt}}};
    if (inlineData) {
        parts.append(
            QJsonObject{{QStringLiteral("inlineData"),
                         QJsonObject{{QStringLiteral("mimeType"), inlineData->mimeType},
                                     {QStringLiteral("data"), QString::fromLatin1(inlineData->data.toBase64())}}}});
    }
    QJsonObject config{{QStringLiteral("temperature"), temperature},
                       {QStringLiteral("maxOutputTokens"), maxOutputTokens}};
    if (jsonResponse)
        config.insert(QStringLiteral("responseMimeType"), QStringLiteral("application/json"));
    const QJsonObject body{
        {QStringLiteral("contents"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("parts"), parts}}}},
        {QStringLiteral("generationConfig"), config}};

    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("x-goog-api-key", m_apiKey.toUtf8());
    // Free the prompt and audio copies before waiting.
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // This must come after the payload is serialized; clearing parts earlier would send a request
    // without the prompt.
    parts = {};
    inlineData.reset();

    const QByteArray verb("POST");
    // maxAnswerBytes bounds the reply the call will accept.
    const RestReply reply = co_await RestCall::send(req, verb, payload, cancel, timeoutMs, maxAnswerBytes);
    // Cancellation is checked before transport failure, so a fired token surfaces as
    // AiRequestCancelledException rather than a generic failure.
    if (reply.cancelled)
        throw AiRequestCancelledException();
    if (reply.transportFailed())
        throw AiException(QStringLiteral("Gemini API request failed: ") + RestCall::transportErrorText(reply));

    // Parsing happens before the status check so an error reply's body can still be read; a
    // non-JSON body gives an empty object here.
    QJsonParseError parseError;
    const QJsonDocument doc = JsonText::parse(reply.body, &parseError);
    const QJsonObject answer = doc.object();
    if (reply.status < 200 || reply.status >= 300) {
        const QJsonObject err = answer.value(QStringLiteral("error")).toObject();
        // Example: status 400 with error.status "INVALID_ARGUMENT" and message "bad" gives "Gemini
        // API error 400 (INVALID_ARGUMENT): bad"; with no error object it is just "Gemini API
        // error 400".
        QString text = QStringLiteral("Gemini API error ") + QString::number(reply.status);
        const QString status = err.value(QStringLiteral("status")).toString();
        if (!status.isEmpty())
            text += QStringLiteral(" (") + status + QLatin1Char(')');
        const QString message = err.value(QStringLiteral("message")).toString();
        if (!message.isEmpty())
            text += QStringLiteral(": ") + message;
        throw AiException(mask(text));
    }
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw AiException(QStringLiteral("Gemini API returned a malformed reply"));
    // A missing candidates field reads as an empty array below and answers nothing; only a present
    // non-array value counts as malformed.
    if (answer.contains(QStringLiteral("candidates")) && !answer.value(QStringLiteral("candidates")).isArray())
        throw AiException(QStringLiteral("Gemini API returned a malformed reply"));

    const QJsonArray candidates = answer.value(QStringLiteral("candidates")).toArray();
    if (candidates.isEmpty())
        co_return std::nullopt;
    const QJsonObject first = candidates.first().toObject();
    const QString finishReason = first.value(QStringLiteral("finishReason")).toString();
    // Any finish reason other than STOP is only logged; whatever text the candidate has is still
    // returned.
    if (!finishReason.isEmpty() && finishReason != QLatin1String("STOP"))
        logLine(QStringLiteral("[AiService] finishReason: ") + finishReason);
    const QJsonArray answerParts
        = first.value(QStringLiteral("content")).toObject().value(QStringLiteral("parts")).toArray();
    std::optional<QString> text;
    for (const QJsonValue &p : answerParts) {
        const QJsonObject part = p.toObject();
        // Thought parts and parts without string text are skipped; text stays empty (nullopt) when
        // no part qualifies, and parts "Hel" and "lo" give "Hello".
        if (part.value(QStringLiteral("thought")).toBool() || !part.value(QStringLiteral("text")).isString())
            continue;
        text = text.value_or(QString()) + part.value(QStringLiteral("text")).toString();
    }
    co_return text;
}

} // namespace norvel
