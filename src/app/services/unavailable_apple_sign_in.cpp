/*
 * Provides a sign-in provider whose authorization always fails.
 */
#include "services/unavailable_apple_sign_in.h"

namespace norvel {

QCoro::Task<AppleIdCredential> UnavailableAppleSignIn::authorize(QString nonceSha256)
{
    Q_UNUSED(nonceSha256);
    throw AppleAuthorizationException(
        QStringLiteral("AuthorizationErrorCode.unknown"),
        QStringLiteral("Sign in with Apple is not available on this device (error 1000)."));
    // Never reached; the co_return makes the function a coroutine, so the throw reaches the
    // awaiter as a failed task.
    co_return AppleIdCredential{};
}

} // namespace norvel
