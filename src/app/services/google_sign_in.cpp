/*
 * Runs the browser sign-in: a random state and PKCE verifier, a loopback receiver, the consent URL
 * handed to the launcher, a wait for the redirect, then a POST of the code with its verifier to
 * the token endpoint. fromDeployment only copies deployment values; challengeFor and randomText
 * are helpers signIn uses. A timeout, a cancel or access_denied answer no tokens; other failures
 * throw GoogleSignInException, with server-supplied error text cut to 80 characters.
 */
#include "services/google_sign_in.h"

#include "core/utils/deployment.h"
#include "core/utils/json_text.h"
#include "services/loopback_redirect_receiver.h"
#include "services/rest_call.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace norvel {

namespace {

// Base64url without '=' padding, the form the PKCE challenge and the random values take in the
// URL.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QString emailOf(const QString &idToken)
{
    // Takes the second dot-separated section of the ID token and decodes it as base64url; an empty
    // or malformed token parses to an empty object, giving an empty email.
    const QByteArray payload
        = QByteArray::fromBase64(idToken.section(QLatin1Char('.'), 1, 1).toLatin1(), QByteArray::Base64UrlEncoding);
    return JsonText::parse(payload).object().value(QStringLiteral("email")).toString();
}

} // namespace

GoogleOAuthSettings GoogleOAuthSettings::fromDeployment()
{
    const Deployment &d = Deployment::get();
    GoogleOAuthSettings s;
    s.clientId = d.googleOAuthClientId;
    s.clientSecret = d.googleOAuthClientSecret;
    // waitLimitMs is not set here and keeps its five-minute default.
    s.authEndpoint = d.googleAuthUrl;
    s.tokenEndpoint = d.googleTokenUrl;
    return s;
}

GoogleSignIn::GoogleSignIn(GoogleOAuthSettings settings, std::shared_ptr<UrlLauncher> launcher)
    : m_settings(std::move(settings)), m_launcher(std::move(launcher))
{ }

QString GoogleSignIn::challengeFor(const QString &verifier)
{
    // The verifier is hashed as Latin-1 bytes; the 32-byte SHA-256 digest encodes to 43 characters
    // without padding.
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256).toBase64(kBase64Url));
}

QString GoogleSignIn::randomText(int bytes)
{
    // The buffer starts uninitialized but generate overwrites every byte; 24 bytes give 32
    // characters, 48 give 64.
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return QString::fromLatin1(raw.toBase64(kBase64Url));
}

QCoro::Task<std::optional<GoogleTokens>> GoogleSignIn::signIn(CancelToken cancel)
{
    if (m_settings.clientId.isEmpty())
        throw GoogleSignInException("Google Sign-In is not configured for this build (no OAuth client id).");
    const QString state = randomText(24);
    const QString verifier = randomText(48); // 64 characters, within PKCE's 43..128
    // The receiver is opened before the consent URL is built because its redirect URI carries the
    // port it listens on; the same URI must be sent again in the exchange.
    LoopbackRedirectReceiver receiver(state);
    if (!receiver.isListening())
        throw GoogleSignInException("Google Sign-In could not open its local redirect port.");
    const QString redirectUri = receiver.redirectUri();

    QUrl auth(m_settings.authEndpoint);
    const QList<QPair<QString, QString>> params{
        {QStringLiteral("client_id"), m_settings.clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QStringLiteral("openid email")},
        {QStringLiteral("state"), state},
        {QStringLiteral("code_challenge"), challengeFor(verifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
    };
    // formBody's output is already percent-encoded, and strict mode takes it as is.
    auth.setQuery(QString::fromLatin1(RestCall::formBody(params)), QUrl::StrictMode);
    // A missing launcher and a launcher that fails to open are treated alike.
    if (!m_launcher || !m_launcher->openUrl(auth))
        throw GoogleSignInException("Google Sign-In could not open the browser.");

    // No value here means the wait limit passed or cancel fired; both answer no tokens.
    const std::optional<QUrlQuery> redirect = co_await receiver.wait(m_settings.waitLimitMs, cancel);
    if (!redirect)
        co_return std::nullopt;
    const QString error = redirect->queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (error == QLatin1String("access_denied"))
        co_return std::nullopt;
    if (!error.isEmpty())
        throw GoogleSignInException(("Google Sign-In failed: " + error.left(80)).toStdString());
    const QString code = redirect->queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);

    QList<QPair<QString, QString>> exchange{
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), code},
        {QStringLiteral("client_id"), m_settings.clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("code_verifier"), verifier},
    };
    // The secret is added only when the deployment has one.
    if (!m_settings.clientSecret.isEmpty())
        exchange.append({QStringLiteral("client_secret"), m_settings.clientSecret});
    const QUrl tokenUrl(m_settings.tokenEndpoint);
    // The check sits before the exchange because that request carries the code, verifier and
    // possibly the secret.
    if (!Deployment::safeForSecrets(tokenUrl))
        throw GoogleSignInException("refusing to send credentials over an insecure connection");
    QNetworkRequest req(tokenUrl);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray verb("POST");
    const QByteArray payload = RestCall::formBody(exchange);
    // The exchange has its own 30-second limit, separate from the browser wait.
    const RestReply reply = co_await RestCall::send(req, verb, payload, cancel, 30000);
    // A cancel during the exchange also answers no tokens instead of throwing.
    if (reply.cancelled)
        co_return std::nullopt;
    if (reply.transportFailed())
        throw GoogleSignInException(("Google Sign-In failed: " + RestCall::transportErrorText(reply)).toStdString());
    const QJsonObject body = JsonText::parse(reply.body).object();
    // Any status but 200 throws with the HTTP code and the body's error field, which is why the
    // body is parsed first.
    if (reply.status != 200)
        throw GoogleSignInException(("Google Sign-In failed: the token endpoint answered HTTP "
                                     + QString::number(reply.status) + " "
                                     + body.value(QStringLiteral("error")).toString().left(80))
                                        .toStdString());
    GoogleTokens tokens;
    tokens.idToken = body.value(QStringLiteral("id_token")).toString();
    tokens.accessToken = body.value(QStringLiteral("access_token")).toString();
    // The email comes from the ID token, so it is empty when the endpoint sent no ID token.
    tokens.email = emailOf(tokens.idToken);
    co_return tokens;
}

} // namespace norvel
