/*
 * Sends one callable-function request and turns every failure into a CloudFunctionsException with
 * a lower-case code. call builds the POST and attaches the ID token when someone is signed in. It
 * passes the request to RestCall::send, then maps cancellation, timeout, oversize and transport
 * failure before it reads the JSON answer. codeForHttpStatus supplies a code when an error reply
 * names no status.
 */
#include "services/cloud_functions_client.h"

#include "core/utils/deployment.h"
#include "core/utils/json_text.h"
#include "services/cloud_auth.h"
#include "services/rest_call.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace norvel {

// what() reads "[functions/code] message", while code() and message() keep the two parts apart.
CloudFunctionsException::CloudFunctionsException(const QString &code, const QString &message)
    : std::runtime_error((QStringLiteral("[functions/") + code + QStringLiteral("] ") + message).toStdString()),
      m_code(code),
      m_message(message)
{ }

// Any status not listed here, such as 402 or 502, reads as "unknown".
QString CloudFunctionsClient::codeForHttpStatus(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("invalid-argument");
    case 401:
        return QStringLiteral("unauthenticated");
    case 403:
        return QStringLiteral("permission-denied");
    case 404:
        return QStringLiteral("not-found");
    case 409:
        return QStringLiteral("aborted");
    case 429:
        return QStringLiteral("resource-exhausted");
    case 499:
        return QStringLiteral("cancelled");
    case 500:
        return QStringLiteral("internal");
    case 501:
        return QStringLiteral("unimplemented");
    case 503:
        return QStringLiteral("unavailable");
    case 504:
        return QStringLiteral("deadline-exceeded");
    default:
        return QStringLiteral("unknown");
    }
}

QCoro::Task<QJsonValue> CloudFunctionsClient::call(CloudAuth &auth, QString name, QJsonValue data, int timeoutMs,
                                                   CancelToken cancel, qint64 maxReplyBytes)
{
    const QUrl url(Deployment::get().functionsBaseUrl + QLatin1Char('/') + name);
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Signed out, the request goes without Authorization. Signed in, the URL must pass
    // safeForSecrets before any token is fetched, so no token is requested for an address that
    // would refuse it.
    if (auth.currentUser()) {
        if (!Deployment::safeForSecrets(url))
            throw CloudFunctionsException(QStringLiteral("failed-precondition"),
                                          QStringLiteral("refusing to send credentials over an insecure connection"));
        try {
            // The cached token unless it has expired; a refresh failure lands in the catch below
            // and leaves the header unset.
            const QString token = co_await auth.idToken();
            req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        } catch (const AuthException &) {
            // Sent without a token: the function answers unauthenticated.
        }
    }
    // The argument is wrapped as {"data": …}; a default QJsonValue is null and goes out as
    // "data":null.
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
    const QByteArray verb("POST");
    const RestReply reply = co_await RestCall::send(req, verb, body, cancel, timeoutMs, maxReplyBytes);
    // Checked in this order, so a reply flagged both cancelled and timed out reads as "cancelled".
    if (reply.cancelled)
        throw CloudFunctionsException(QStringLiteral("cancelled"), QStringLiteral("CANCELLED"));
    if (reply.timedOut)
        throw CloudFunctionsException(QStringLiteral("deadline-exceeded"), QStringLiteral("DEADLINE EXCEEDED"));
    if (reply.tooLarge)
        throw CloudFunctionsException(QStringLiteral("resource-exhausted"), RestCall::transportErrorText(reply));
    if (reply.transportFailed())
        throw CloudFunctionsException(QStringLiteral("unavailable"), RestCall::transportErrorText(reply));

    // Parsed before the status test so that an error reply's JSON can name the code; a body that
    // is not a JSON object yields an empty object here.
    const QJsonDocument doc = JsonText::parse(reply.body);
    const QJsonObject obj = doc.object();
    if (reply.status != 200) {
        const QJsonObject err = obj.value(QStringLiteral("error")).toObject();
        const QString status = err.value(QStringLiteral("status")).toString();
        // The service's status wins over the HTTP one, so "NOT_FOUND" becomes "not-found". Without
        // it, a 429 gives "resource-exhausted".
        const QString code = status.isEmpty() ? codeForHttpStatus(reply.status)
                                              : status.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        QString message = err.value(QStringLiteral("message")).toString();
        // With no message, the code itself becomes the text in upper case: "not-found" gives
        // "NOT_FOUND".
        if (message.isEmpty())
            message = code.toUpper().replace(QLatin1Char('-'), QLatin1Char('_'));
        throw CloudFunctionsException(code, message);
    }
    // A 200 needs the "result" key, but a null result still counts as present and is returned as
    // null.
    if (obj.contains(QStringLiteral("result")))
        co_return obj.value(QStringLiteral("result"));
    throw CloudFunctionsException(QStringLiteral("internal"), QStringLiteral("Response is missing data field."));
}

} // namespace norvel
