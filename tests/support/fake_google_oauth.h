#pragma once

#include "fake_http_server.h"

#include <QString>
#include <QUrl>

namespace norvel::test {

// Google's authorization and token endpoints for the installed-app flow, on 127.0.0.1. The test plays the
// browser: authorize() takes the consent-page address the program opened and answers with the redirect
// address the browser would follow; the token endpoint checks the code, the redirect address and the PKCE
// verifier against what authorize() saw.
class FakeGoogleOAuth
{
public:
    FakeGoogleOAuth();

    QString authUrl() const { return m_server.baseUrl() + QStringLiteral("/o/oauth2/v2/auth"); }
    QString tokenUrl() const { return m_server.baseUrl() + QStringLiteral("/token"); }
    FakeHttpServer &server() { return m_server; }

    // The redirect for a consent given by this e-mail (or refused with error=access_denied).
    QUrl authorize(const QUrl &consentPage, const QString &email, bool refuse = false);

    QString clientId = QStringLiteral("client-123.apps.example");
    QString idToken; // the ID token the endpoint gives (set by authorize; cleared: none is sent)
    bool sendIdToken = true;
    QString accessToken = QStringLiteral("ya29.access");
    QUrlQuery lastConsent;
    QUrlQuery lastExchange;

private:
    HttpResponse token(const HttpRequest &req);
    FakeHttpServer m_server;
    QString m_code;
};

} // namespace norvel::test
