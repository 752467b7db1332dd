#pragma once

#include "services/cloud_user.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace norvel {

// What the identity service answers for a completed sign-in.
struct IdentitySession
{
    CloudUser user;
    QString idToken;
    QString refreshToken;
    qint64 expiresInSeconds = 3600;
};

struct RefreshedToken
{
    QString idToken;
    QString refreshToken;
    qint64 expiresInSeconds = 3600;
};

// The identity REST format of the cloud auth service (accounts:signInWithPassword, accounts:signUp,
// accounts:signInWithIdp, accounts:update) and the token service (token refresh). Keys and tokens travel
// in headers or bodies, never in the address. Failures throw AuthException with a code such as
// "wrong-password"; "network-request-failed" for transport failures and 5xx answers.
class IdentityClient
{
public:
    [[nodiscard]] static QCoro::Task<IdentitySession> signInWithPassword(QString email, QString password);
    [[nodiscard]] static QCoro::Task<IdentitySession> signUp(QString email, QString password);
    // providerId "google.com" or "apple.com"; rawNonce only when the provider's token carries its hash.
    [[nodiscard]] static QCoro::Task<IdentitySession> signInWithIdp(QString providerId, QString idToken,
                                                                    QString accessToken, QString rawNonce = {});
    [[nodiscard]] static QCoro::Task<void> updateDisplayName(QString idToken, QString displayName);
    [[nodiscard]] static QCoro::Task<RefreshedToken> refresh(QString refreshToken);
};

} // namespace norvel
