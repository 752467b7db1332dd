#pragma once

#include "services/cloud_user.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace norvel {

// The one door to the cloud account. Google and Apple sign-in need the platform's account dialogs,
// which this desktop build does not have: both fail with a message the sign-in sheets show.
class AuthService
{
public:
    virtual ~AuthService() = default;

    std::optional<CloudUser> currentUser() const;

    // The credential, or nothing when the user cancelled. Errors are logged and passed on.
    [[nodiscard]] virtual QCoro::Task<std::optional<UserCredential>> signInWithGoogle();
    [[nodiscard]] virtual QCoro::Task<std::optional<UserCredential>> signInWithApple();
};

} // namespace norvel
