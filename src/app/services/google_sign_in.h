#pragma once

#include "core/utils/cancel_token.h"
#include "core/utils/url_launcher.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace norvel {

// Where and as whom the installed-app sign-in talks to Google (deployment settings).
struct GoogleOAuthSettings
{
    QString clientId;
    QString clientSecret; // issued with desktop clients; not a secret in the usual sense, may be empty
    QString authEndpoint;
    QString tokenEndpoint;
    int waitLimitMs = 5 * 60 * 1000; // how long the browser has to come back

    static GoogleOAuthSettings fromDeployment();
};

// What the token endpoint gave for the signed-in Google account.
struct GoogleTokens
{
    QString idToken; // empty when the endpoint sent none
    QString accessToken;
    QString email; // read from the ID token, for the log
};

// Google sign-in could not run or its token exchange failed; the text is what the user is told.
class GoogleSignInException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Google's installed-app OAuth flow: the system browser opens the consent page, Google redirects to
// http://127.0.0.1:<ephemeral port> with the code, and the code is exchanged at the token endpoint with
// its PKCE verifier (S256). A random state ties the redirect to this request.
class GoogleSignIn
{
public:
    GoogleSignIn(GoogleOAuthSettings settings, std::shared_ptr<UrlLauncher> launcher);
    virtual ~GoogleSignIn() = default;

    // A build without the deployment's OAuth client cannot sign in with Google at all.
    bool isConfigured() const { return !m_settings.clientId.isEmpty(); }

    // The tokens; nothing when the user cancelled: the browser did not come back within the limit,
    // cancel fired (the user closed the wait), or the consent page answered access_denied.
    // Throws GoogleSignInException for everything else (no client id, the browser cannot open, the exchange fails).
    [[nodiscard]] virtual QCoro::Task<std::optional<GoogleTokens>> signIn(CancelToken cancel);

    // PKCE: the S256 challenge of a verifier (base64url of its SHA-256, no padding).
    static QString challengeFor(const QString &verifier);
    // A random base64url text of the given number of random bytes.
    static QString randomText(int bytes);

private:
    GoogleOAuthSettings m_settings;
    std::shared_ptr<UrlLauncher> m_launcher;
};

} // namespace norvel
