#pragma once

#include "services/cloud_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>
#include <stdexcept>

namespace norvel {

class AuthError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The auth service of the default backend app: the signed-in user and the ID token that proves it
// to the cloud functions and the document store. One per process.
class CloudAuth : public QObject
{
    Q_OBJECT
public:
    static CloudAuth &instance();

    std::optional<CloudUser> currentUser() const;

    // The user's ID token; when it has expired (or forceRefresh), a new one from the token service.
    // Throws AuthError when nobody is signed in or the refresh fails.
    [[nodiscard]] QCoro::Task<QString> idToken(bool forceRefresh = false);

    // Starts the session of a completed sign-in.
    void setSession(CloudUser user, QString idToken, QString refreshToken, qint64 expiresAtMs);
    void signOut();

Q_SIGNALS:
    // Every sign-in and sign-out.
    void authStateChanged();

private:
    CloudAuth() = default;

    struct Session
    {
        CloudUser user;
        QString idToken;
        QString refreshToken;
        qint64 expiresAtMs = 0;
    };
    std::optional<Session> m_session;
    quint64 m_generation = 0;
};

} // namespace norvel
