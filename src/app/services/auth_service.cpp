/*
 * Signs users in and out by forwarding to CloudAuth, and adds Google and Apple flows that turn a
 * provider's tokens into a cloud credential through signInWithIdp. Providers not given at
 * construction are replaced: a GoogleSignIn built from the deployment's settings with a
 * SystemUrlLauncher, and an UnavailableAppleSignIn. A user cancellation in either flow answers
 * none instead of throwing; other failures are logged and rethrown.
 */
#include "services/auth_service.h"

#include "core/utils/log.h"
#include "services/cloud_auth.h"
#include "services/unavailable_apple_sign_in.h"

#include <QCryptographicHash>

namespace norvel {

AuthService::AuthService(CloudAuth &auth, std::shared_ptr<GoogleSignIn> google, std::shared_ptr<AppleSignIn> apple)
    : m_auth(auth), m_google(std::move(google)), m_apple(std::move(apple))
{
    if (!m_google)
        m_google = std::make_shared<GoogleSignIn>(GoogleOAuthSettings::fromDeployment(),
                                                  std::make_shared<SystemUrlLauncher>());
    if (!m_apple)
        m_apple = std::make_shared<UnavailableAppleSignIn>();
}

std::optional<CloudUser> AuthService::currentUser() const
{
    return m_auth.currentUser();
}

bool AuthService::googleAvailable() const
{
    return m_google->isConfigured();
}

bool AuthService::appleAvailable() const
{
    return m_apple->isAvailable();
}

QCoro::Task<UserCredential> AuthService::signInWithEmail(QString email, QString password)
{
    co_return co_await m_auth.signInWithEmail(email, password);
}

QCoro::Task<UserCredential> AuthService::signUpWithEmail(QString email, QString password)
{
    co_return co_await m_auth.signUpWithEmail(email, password);
}

void AuthService::cancelGoogleSignIn()
{
    m_googleCancel.cancel();
}

// Each call installs a fresh token, so cancelGoogleSignIn acts on the most recent attempt. The
// token and the provider pointer are held locally, so the flow keeps using them across its awaits
// even if the members change.
QCoro::Task<std::optional<UserCredential>> AuthService::signInWithGoogle()
{
    m_googleCancel = CancelToken();
    const CancelToken cancel = m_googleCancel;
    std::shared_ptr<GoogleSignIn> google = m_google;
    QString failure;
    try {
        logLine(QStringLiteral("[Auth] Starting Google Sign-In..."));
        const std::optional<GoogleTokens> tokens = co_await google->signIn(cancel);
        // An empty answer from the provider means the user cancelled; that is not an error.
        if (!tokens) {
            logLine(QStringLiteral("[Auth] Google Sign-In cancelled by user"));
            co_return std::nullopt;
        }
        logLine(QStringLiteral("[Auth] Google user: ") + tokens->email);
        // Without an ID token the cloud exchange cannot run; the exception is caught below, logged
        // and rethrown.
        if (tokens->idToken.isEmpty()) {
            logLine(QStringLiteral("[Auth] Google Sign-In: no idToken — check SERVER_CLIENT_ID / serverClientId"));
            throw GoogleSignInException("Google Sign-In failed: no ID token received. Check Firebase Console > "
                                        "Authentication > Google provider configuration.");
        }
        logLine(QStringLiteral("[Auth] Signing in to Firebase with Google credential..."));
        const QString provider = QStringLiteral("google.com");
        const UserCredential credential = co_await m_auth.signInWithIdp(provider, tokens->idToken, tokens->accessToken);
        co_return credential;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        logLine(QStringLiteral("[Auth] Google Sign-In error: ") + failure);
        throw;
    }
}

// The hashed nonce goes to the provider and the raw one to signInWithIdp. A cancelled
// authorization answers none; any other error is logged and rethrown before the cloud is
// contacted.
QCoro::Task<std::optional<UserCredential>> AuthService::signInWithApple()
{
    // The provider gets the nonce's hash inside its token; the identity service checks it against the raw one.
    const QString rawNonce = GoogleSignIn::randomText(24);
    const QString hashed
        = QString::fromLatin1(QCryptographicHash::hash(rawNonce.toUtf8(), QCryptographicHash::Sha256).toHex());
    std::shared_ptr<AppleSignIn> apple = m_apple;
    AppleIdCredential credential;
    try {
        credential = co_await apple->authorize(hashed);
    } catch (const AppleAuthorizationException &e) {
        if (e.isCancel()) {
            logLine(QStringLiteral("[Auth] Apple Sign-In cancelled by user"));
            co_return std::nullopt;
        }
        logLine(QStringLiteral("[Auth] Apple Sign-In authorization error: ") + e.code() + QStringLiteral(" — ")
                + e.message());
        throw;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Auth] Apple Sign-In plugin error: ") + QString::fromUtf8(e.what()));
        throw;
    }
    const QString provider = QStringLiteral("apple.com");
    const UserCredential signedIn
        = co_await m_auth.signInWithIdp(provider, credential.identityToken, credential.authorizationCode, rawNonce);
    // The display name is set only when a given name came back. The family name is optional, and
    // trimming removes the trailing space it would otherwise leave.
    if (credential.givenName) {
        const QString name
            = (*credential.givenName + QLatin1Char(' ') + credential.familyName.value_or(QString())).trimmed();
        co_await m_auth.updateDisplayName(name);
    }
    co_return signedIn;
}

// Ends the cloud session, then waits for sessionStored before returning.
QCoro::Task<void> AuthService::signOut()
{
    // The browser flow leaves no Google session in this program to end; only the cloud session.
    m_auth.signOut();
    co_await m_auth.sessionStored();
}

} // namespace norvel
