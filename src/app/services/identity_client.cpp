/*
 * Turns email/password, sign-up, identity-provider, display-name and token-refresh requests into
 * HTTPS POSTs to the cloud identity and token services, and turns their replies into
 * IdentitySession or RefreshedToken values. Every request goes through post, which refuses URLs
 * that Deployment::safeForSecrets rejects, adds the API key header, waits up to kTimeoutMs, and
 * sends any non-200 reply to errorFor. errorFor maps the service's reason words through kReasons
 * to an AuthException code and message. The JSON endpoints use authBaseUrl through postJson;
 * refresh posts a form body to secureTokenBaseUrl.
 */
#include "services/identity_client.h"

#include "core/utils/deployment.h"
#include "core/utils/json_text.h"
#include "services/auth_exception.h"
#include "services/rest_call.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace norvel {

namespace {

// Limit handed to RestCall::send for each request, in milliseconds (30 s).
constexpr int kTimeoutMs = 30000;

// One row of the reason table: the service's reason word, the AuthException code callers switch
// on, and the message shown to users.
struct Reason
{
    // Compared exactly, case included, against the first word of the service's error message.
    const char *service;
    // Several reasons share one code, such as user-not-found for both EMAIL_NOT_FOUND and
    // USER_NOT_FOUND.
    const char *code;
    const char *message;
};

// The service's reasons and the words callers show.
const Reason kReasons[] = {
    {"EMAIL_NOT_FOUND", "user-not-found", "There is no user record corresponding to this identifier."},
    {"INVALID_PASSWORD", "wrong-password", "The password is invalid or the user does not have a password."},
    {"INVALID_LOGIN_CREDENTIALS", "invalid-credential",
     "The supplied auth credential is incorrect, malformed or has expired."},
    {"INVALID_IDP_RESPONSE", "invalid-credential",
     "The supplied auth credential is incorrect, malformed or has expired."},
    {"USER_DISABLED", "user-disabled", "The user account has been disabled by an administrator."},
    {"EMAIL_EXISTS", "email-already-in-use", "The email address is already in use by another account."},
    {"INVALID_EMAIL", "invalid-email", "The email address is badly formatted."},
    {"MISSING_PASSWORD", "missing-password", "A password is required."},
    {"WEAK_PASSWORD", "weak-password", "Password should be at least 6 characters."},
    {"OPERATION_NOT_ALLOWED", "operation-not-allowed", "This sign-in method is not enabled."},
    {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests",
     "We have blocked all requests from this device due to unusual activity. Try again later."},
    {"TOKEN_EXPIRED", "user-token-expired", "The user's credential is no longer valid. The user must sign in again."},
    {"USER_NOT_FOUND", "user-not-found", "There is no user record corresponding to this identifier."},
    {"INVALID_REFRESH_TOKEN", "invalid-refresh-token",
     "The user's credential is no longer valid. The user must sign in again."},
    {"INVALID_GRANT_TYPE", "internal-error", "The token request was malformed."},
    {"MISSING_REFRESH_TOKEN", "invalid-refresh-token",
     "The user's credential is no longer valid. The user must sign in again."},
    {"INVALID_ID_TOKEN", "user-token-expired",
     "The user's credential is no longer valid. The user must sign in again."},
};

// Builds the exception for a reply that was not a 200, testing the most general failures first so
// a body is parsed only when the service actually answered.
AuthException errorFor(const RestReply &reply)
{
    // A reply that never arrived has no body to read, so it is reported before the status is
    // looked at.
    if (reply.transportFailed())
        return AuthException(QStringLiteral("network-request-failed"),
                             QStringLiteral("A network error has occurred: ") + RestCall::transportErrorText(reply));
    // Any 5xx counts as the service being unavailable, whatever its body says.
    if (reply.status >= 500)
        return AuthException(QStringLiteral("network-request-failed"),
                             QStringLiteral("The auth service is unavailable (HTTP ") + QString::number(reply.status)
                                 + QLatin1Char(')'));
    // When the body is not JSON, or error is a plain string such as "invalid_grant", toObject
    // yields an empty object, message reads as empty, and the reply falls through to the unknown
    // case below.
    const QJsonObject err = JsonText::parse(reply.body).object().value(QStringLiteral("error")).toObject();
    // The token service answers {"error": {"message": ...}}, sometimes {"error": "invalid_grant"}.
    QString raw = err.value(QStringLiteral("message")).toString();
    // "WEAK_PASSWORD : Password should be at least 6 characters"
    const QString reason = raw.section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed();
    // The first matching row wins; a reason missing from the table falls through to unknown.
    for (const Reason &r : kReasons) {
        if (reason == QLatin1String(r.service))
            return AuthException(QString::fromLatin1(r.code), QString::fromLatin1(r.message));
    }
    // An empty reason means the body had no usable message, so the status is shown instead: a 400
    // whose error is "invalid_grant" reads "The auth service refused the request: HTTP 400".
    if (reason.isEmpty())
        raw = QStringLiteral("HTTP ") + QString::number(reply.status);
    // The raw message is cut to 120 characters so a long service text cannot flood the dialog.
    return AuthException(QStringLiteral("unknown"),
                         QStringLiteral("The auth service refused the request: ") + raw.left(120));
}

// Shared by every request: base and endpoint are joined as-is, so endpoint must start with "/" and
// base must not end with one.
QCoro::Task<QJsonObject> post(QString base, QString endpoint, QByteArray body, QByteArray contentType)
{
    const Deployment &d = Deployment::get();
    const QUrl url(base + endpoint);
    // Checked before a request object exists, so no key or token leaves the process when the URL
    // is refused.
    if (!Deployment::safeForSecrets(url))
        throw AuthException(QStringLiteral("internal-error"),
                            QStringLiteral("refusing to send credentials over an insecure connection"));
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    req.setRawHeader("X-Goog-Api-Key", d.firebaseApiKey.toUtf8());
    // A token nothing else can reach, so no caller can cancel an auth request; kTimeoutMs bounds
    // it instead.
    const CancelToken never;
    const QByteArray verb("POST");
    const RestReply reply = co_await RestCall::send(req, verb, body, never, kTimeoutMs);
    // Only exactly 200 is success; any other 2xx also goes through errorFor and ends as an unknown
    // failure.
    if (reply.status != 200)
        throw errorFor(reply);
    const QJsonDocument doc = JsonText::parse(reply.body);
    // A 200 whose body is not a JSON object is reported as a network failure rather than returned
    // as an empty object.
    if (!doc.isObject())
        throw AuthException(QStringLiteral("network-request-failed"),
                            QStringLiteral("The auth service answered with a malformed reply."));
    co_return doc.object();
}

// Serialises body compactly and posts it to the identity service's base URL.
QCoro::Task<QJsonObject> postJson(QString endpoint, QJsonObject body)
{
    const QString base = Deployment::get().authBaseUrl;
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const QByteArray type("application/json");
    co_return co_await post(base, endpoint, payload, type);
}

// Treats a missing key, a non-string value and an empty string alike as absent, so callers can
// test the optional to decide whether to look elsewhere.
std::optional<QString> optionalText(const QJsonObject &o, const char *key)
{
    const QString v = o.value(QLatin1String(key)).toString();
    if (v.isEmpty())
        return std::nullopt;
    return v;
}

// Reads the account fields that every sign-in reply shares and rejects a reply that lacks a uid or
// an ID token.
IdentitySession sessionFrom(const QJsonObject &o)
{
    IdentitySession s;
    s.user.uid = o.value(QStringLiteral("localId")).toString();
    s.user.email = optionalText(o, "email");
    s.user.displayName = optionalText(o, "displayName");
    // The password sign-in reply names the photo profilePicture; the others photoUrl.
    s.user.photoUrl = optionalText(o, "photoUrl");
    if (!s.user.photoUrl)
        s.user.photoUrl = optionalText(o, "profilePicture");
    s.idToken = o.value(QStringLiteral("idToken")).toString();
    s.refreshToken = o.value(QStringLiteral("refreshToken")).toString();
    // expiresIn arrives as a string; when it is absent or not a string the default "3600" is used,
    // while a non-numeric string parses to 0.
    s.expiresInSeconds = o.value(QStringLiteral("expiresIn")).toString(QStringLiteral("3600")).toLongLong();
    // Checked after filling every field so one throw covers both a missing uid and a missing
    // token.
    if (s.user.uid.isEmpty() || s.idToken.isEmpty())
        throw AuthException(QStringLiteral("internal-error"),
                            QStringLiteral("The auth service answered without a user."));
    return s;
}

} // namespace

QCoro::Task<IdentitySession> IdentityClient::signInWithPassword(QString email, QString password)
{
    const QString endpoint = QStringLiteral("/accounts:signInWithPassword");
    const QJsonObject body{{"email", email}, {"password", password}, {"returnSecureToken", true}};
    const QJsonObject reply = co_await postJson(endpoint, body);
    IdentitySession session = sessionFrom(reply);
    // A second request is made only when a profile field is missing; if that lookup fails, the
    // whole sign-in throws even though the first call succeeded.
    if (!session.user.displayName || !session.user.photoUrl) {
        // The reply may leave the profile out; the account record has it.
        const QString lookup = QStringLiteral("/accounts:lookup");
        const QJsonObject query{{"idToken", session.idToken}};
        const QJsonObject account
            = (co_await postJson(lookup, query)).value(QStringLiteral("users")).toArray().at(0).toObject();
        if (!session.user.displayName)
            session.user.displayName = optionalText(account, "displayName");
        if (!session.user.photoUrl)
            session.user.photoUrl = optionalText(account, "photoUrl");
    }
    co_return session;
}

QCoro::Task<IdentitySession> IdentityClient::signUp(QString email, QString password)
{
    const QString endpoint = QStringLiteral("/accounts:signUp");
    const QJsonObject body{{"email", email}, {"password", password}, {"returnSecureToken", true}};
    const QJsonObject reply = co_await postJson(endpoint, body);
    co_return sessionFrom(reply);
}

QCoro::Task<IdentitySession> IdentityClient::signInWithIdp(QString providerId, QString idToken, QString accessToken,
                                                           QString rawNonce)
{
    // providerId always leads; empty tokens and an empty nonce are left out of the form rather
    // than sent blank.
    QList<QPair<QString, QString>> items{{QStringLiteral("providerId"), providerId}};
    if (!idToken.isEmpty())
        items.append({QStringLiteral("id_token"), idToken});
    if (!accessToken.isEmpty())
        items.append({QStringLiteral("access_token"), accessToken});
    if (!rawNonce.isEmpty())
        items.append({QStringLiteral("nonce"), rawNonce});
    const QString endpoint = QStringLiteral("/accounts:signInWithIdp");
    // The provider's credentials travel as a form-encoded string inside the JSON body, built by
    // RestCall::formBody.
    const QJsonObject body{{"postBody", QString::fromLatin1(RestCall::formBody(items))},
                           {"requestUri", QStringLiteral("http://localhost")},
                           {"returnSecureToken", true},
                           {"returnIdpCredential", true}};
    const QJsonObject reply = co_await postJson(endpoint, body);
    co_return sessionFrom(reply);
}

QCoro::Task<void> IdentityClient::updateDisplayName(QString idToken, QString displayName)
{
    const QString endpoint = QStringLiteral("/accounts:update");
    // returnSecureToken false asks for no new tokens; the reply is discarded, but a failed update
    // still throws.
    const QJsonObject body{{"idToken", idToken}, {"displayName", displayName}, {"returnSecureToken", false}};
    co_await postJson(endpoint, body);
}

QCoro::Task<RefreshedToken> IdentityClient::refresh(QString refreshToken)
{
    // The refresh token goes in a form body, never in the URL.
    const QByteArray body = RestCall::formBody({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                                {QStringLiteral("refresh_token"), refreshToken}});
    const QString base = Deployment::get().secureTokenBaseUrl;
    const QString endpoint = QStringLiteral("/token");
    const QByteArray type("application/x-www-form-urlencoded");
    const QJsonObject reply = co_await post(base, endpoint, body, type);
    RefreshedToken out;
    out.idToken = reply.value(QStringLiteral("id_token")).toString();
    out.refreshToken = reply.value(QStringLiteral("refresh_token")).toString();
    out.expiresInSeconds = reply.value(QStringLiteral("expires_in")).toString(QStringLiteral("3600")).toLongLong();
    // Only the ID token is required; an empty refresh token in the reply is returned as it stands.
    if (out.idToken.isEmpty())
        throw AuthException(QStringLiteral("internal-error"),
                            QStringLiteral("The token service answered without a token."));
    co_return out;
}

} // namespace norvel
