#pragma once

#include "fake_cloud.h"

#include <QHash>
#include <QMap>
#include <QString>

namespace norvel::test {

// The identity REST format (accounts:signInWithPassword, accounts:signUp, accounts:signInWithIdp,
// accounts:lookup, accounts:update) and the token service (token refresh) on a FakeCloud's server, at {baseUrl}/identity
// and {baseUrl}/securetoken. The ID tokens it gives out are accepted by the cloud's document store and
// file storage as that user.
//
//   FakeCloud cloud; FakeIdentity identity(cloud); cloud.pointDeploymentHere();
//   identity.addAccount("a@x.test", "secret1", "uidA");
//   identity.revokeSessions("uidA");   // the next refresh answers TOKEN_EXPIRED
class FakeIdentity
{
public:
    explicit FakeIdentity(FakeCloud &cloud);

    struct Account
    {
        QString uid;
        QString email;
        QString password;
        QString displayName;
        QString photoUrl;
        bool disabled = false;
    };
    QMap<QString, Account> accounts; // by uid
    void addAccount(const QString &email, const QString &password, const QString &uid);

    // An ID token of the provider (google.com, apple.com) that signInWithIdp takes for this e-mail.
    void acceptIdpToken(const QString &providerId, const QString &idToken, const QString &email);
    // The nonce signInWithIdp must carry for apple.com tokens (empty: not checked).
    QString expectedNonce;

    // Every refresh token of the user stops working (TOKEN_EXPIRED).
    void revokeSessions(const QString &uid);
    // Lifetime of the ID tokens given out.
    int idTokenLifetimeSeconds = 3600;
    int refreshCount = 0;
    QList<QJsonObject> idpRequests; // bodies of signInWithIdp

private:
    HttpResponse handle(const HttpRequest &req);
    QJsonObject sessionFor(const Account &a, bool withProfile = true);
    static HttpResponse reason(const QString &message);

    FakeCloud &m_cloud;
    QHash<QString, QString> m_refreshTokens; // refresh token -> uid
    QHash<QString, QPair<QString, QString>> m_idpTokens; // token -> (provider, e-mail)
    int m_issued = 0;
};

} // namespace norvel::test
