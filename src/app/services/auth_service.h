#pragma once

#include "core/utils/cancel_token.h"
#include "services/apple_sign_in.h"
#include "services/cloud_user.h"
#include "services/google_sign_in.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace norvel {

class CloudAuth;

// The one door to the cloud account: e-mail and password, a new e-mail account, Google (the browser's
// installed-app flow), Apple (behind its interface), and sign-out. Errors of the auth service reach the
// caller unchanged (AuthException, whose text the sign-in screens show).
class AuthService
{
public:
    // Defaults: Google from the deployment's settings with the system browser; Apple unavailable.
    explicit AuthService(CloudAuth &auth, std::shared_ptr<GoogleSignIn> google = nullptr,
                         std::shared_ptr<AppleSignIn> apple = nullptr);
    virtual ~AuthService() = default;

    std::optional<CloudUser> currentUser() const;
    // Whether Google sign-in can work in this build; the sign-in sheets offer it only then.
    virtual bool googleAvailable() const;
    // Whether the platform layer can sign in with Apple; the sign-in sheets offer it only then.
    virtual bool appleAvailable() const;

    [[nodiscard]] virtual QCoro::Task<UserCredential> signInWithEmail(QString email, QString password);
    [[nodiscard]] virtual QCoro::Task<UserCredential> signUpWithEmail(QString email, QString password);
    // The credential, or nothing when the user cancelled. Errors are logged and passed on.
    [[nodiscard]] virtual QCoro::Task<std::optional<UserCredential>> signInWithGoogle();
    [[nodiscard]] virtual QCoro::Task<std::optional<UserCredential>> signInWithApple();
    // Ends a Google sign-in that waits for the browser (the user closed the wait): it returns nothing.
    void cancelGoogleSignIn();
    // Local data is not touched here; the account screen wipes it first.
    [[nodiscard]] virtual QCoro::Task<void> signOut();

private:
    CloudAuth &m_auth;
    std::shared_ptr<GoogleSignIn> m_google;
    std::shared_ptr<AppleSignIn> m_apple;
    CancelToken m_googleCancel;
};

} // namespace norvel
