/*
 * Plays both ends of the installed-app sign-in. authorize() stands in for the browser's consent
 * step, and the POST /token route checks an exchange against what authorize() last recorded. State
 * passes between them through lastConsent and the pending code, so authorize() must run before the
 * token request.
 */
#include "fake_google_oauth.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QUrlQuery>

namespace norvel::test {

FakeGoogleOAuth::FakeGoogleOAuth()
{
    m_server.route("POST", QStringLiteral("/token"), [this](const HttpRequest &r) { return token(r); });
}

QUrl FakeGoogleOAuth::authorize(const QUrl &consentPage, const QString &email, bool refuse)
{
    lastConsent = QUrlQuery(consentPage);
    QUrl redirect(lastConsent.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QUrlQuery back;
    // The state value is echoed back unchanged, whether consent is refused or given.
    back.addQueryItem(QStringLiteral("state"), lastConsent.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    if (refuse) {
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        // The code is built from the e-mail, and each authorize() call replaces the previous code,
        // so only the latest consent can be exchanged.
        m_code = QStringLiteral("4/code-for-") + email;
        back.addQueryItem(QStringLiteral("code"), m_code);
        const QByteArray payload
            = QJsonDocument(QJsonObject{{"email", email}, {"aud", clientId}}).toJson(QJsonDocument::Compact);
        // The ID token has a fixed first segment, a base64url payload carrying email and aud, and
        // a literal last segment, so only its payload carries information.
        idToken = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.")
            + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
            + QStringLiteral(".sig");
    }
    redirect.setQuery(back);
    return redirect;
}

HttpResponse FakeGoogleOAuth::token(const HttpRequest &req)
{
    lastExchange = QUrlQuery(QString::fromUtf8(req.body));
    auto value
        = [this](const char *key) { return lastExchange.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    auto refuse = [](const char *error) { return HttpResponse::json(QJsonObject{{"error", error}}, 400); };
    // Checks run in order and the first failure decides the error: grant type and client id first,
    // then the code, then the redirect address, then PKCE.
    if (value("grant_type") != QLatin1String("authorization_code") || value("client_id") != clientId)
        return refuse("invalid_client");
    if (m_code.isEmpty() || value("code") != m_code)
        return refuse("invalid_grant");
    if (value("redirect_uri") != lastConsent.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded))
        return refuse("redirect_uri_mismatch");
    // The verifier is hashed with SHA-256 and base64url-encoded without padding. The result must
    // equal the code_challenge from the consent page, and only the S256 method is accepted.
    const QByteArray challenge = QCryptographicHash::hash(value("code_verifier").toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (lastConsent.queryItemValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256")
        || QString::fromLatin1(challenge)
            != lastConsent.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded))
        return refuse("invalid_grant");
    // Only a successful exchange clears the code; a refused exchange leaves it usable for a retry.
    m_code.clear(); // a code works once
    QJsonObject out{
        {"access_token", accessToken}, {"expires_in", 3599}, {"token_type", "Bearer"}, {"scope", "openid email"}};
    // With sendIdToken false, id_token is left out of the answer.
    if (sendIdToken)
        out.insert(QStringLiteral("id_token"), idToken);
    return HttpResponse::json(out);
}

} // namespace norvel::test
