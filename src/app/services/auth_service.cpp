#include "services/auth_service.h"

#include "core/utils/log.h"
#include "services/cloud_auth.h"

namespace norvel {

std::optional<CloudUser> AuthService::currentUser() const
{
    return CloudAuth::instance().currentUser();
}

QCoro::Task<std::optional<UserCredential>> AuthService::signInWithGoogle()
{
    logLine(QStringLiteral("[Auth] Starting Google Sign-In..."));
    const AuthError error("Google Sign-In is not available on this device");
    logLine(QStringLiteral("[Auth] Google Sign-In error: ") + QString::fromUtf8(error.what()));
    throw error;
    co_return std::nullopt;
}

QCoro::Task<std::optional<UserCredential>> AuthService::signInWithApple()
{
    const AuthError error("Sign in with Apple is not available on this device");
    logLine(QStringLiteral("[Auth] Apple Sign-In plugin error: ") + QString::fromUtf8(error.what()));
    throw error;
    co_return std::nullopt;
}

} // namespace norvel
