#pragma once

#include "services/apple_sign_in.h"

namespace norvel {

// This desktop build has no Apple dialog, and Apple's web flow needs a hosted return page that this
// deployment does not have: every request fails with Apple's "unknown" authorization error (1000),
// which the sign-in screens show as "not available".
class UnavailableAppleSignIn : public AppleSignIn
{
public:
    bool isAvailable() const override { return false; }
    [[nodiscard]] QCoro::Task<AppleIdCredential> authorize(QString nonceSha256) override;
};

} // namespace norvel
