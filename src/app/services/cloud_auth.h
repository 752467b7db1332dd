#pragma once

#include "core/utils/secure_storage.h"
#include "services/auth_exception.h"
#include "services/cloud_user.h"
#include "services/identity_client.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace norvel {

// The auth service of the default backend app: the signed-in user, the ID token that proves it to the
// document store, the file storage and the cloud functions, and the session kept across runs.
// The program has one, owned by the provider container (cloudAuthProvider).
//
// The session (uid, e-mail, name, photo address, refresh token) lives in the keychain under its own
// service ("<keychain service> Account"), apart from the preference keys, so no local data wipe can
// delete the account that is signed in. restoreSession() reads it back at start without the network;
// the ID token is fetched with the refresh token when first needed. A refresh that the token service
// refuses for good (expired, disabled, deleted account, invalid token) ends the session; a network
// failure never does.
class CloudAuth : public QObject
{
    Q_OBJECT
public:
    explicit CloudAuth(QObject *parent = nullptr);

    std::optional<CloudUser> currentUser() const;
    // Which sign-in is current: it changes at every sign-in and sign-out, so the same account signed out
    // and in again reads as another.
    quint64 generation() const { return m_generation; }
    // False until restoreSession() has finished (the sign-in state is still loading).
    bool isRestored() const { return m_restored; }

    [[nodiscard]] QCoro::Task<void> restoreSession();

    // The user's ID token; when it has expired (or forceRefresh), a new one from the token service.
    // Throws AuthException when nobody is signed in or the refresh fails.
    [[nodiscard]] QCoro::Task<QString> idToken(bool forceRefresh = false);

    // Sign-ins through the identity service; the session is stored before they return. Errors of the
    // service reach the caller as AuthException.
    [[nodiscard]] QCoro::Task<UserCredential> signInWithEmail(QString email, QString password);
    [[nodiscard]] QCoro::Task<UserCredential> signUpWithEmail(QString email, QString password);
    [[nodiscard]] QCoro::Task<UserCredential> signInWithIdp(QString providerId, QString idToken, QString accessToken,
                                                            QString rawNonce = {});
    // Sets the signed-in user's display name at the service and here.
    [[nodiscard]] QCoro::Task<void> updateDisplayName(QString displayName);

    // A session held in memory only (tests; nothing is stored).
    void setSession(CloudUser user, QString idToken, QString refreshToken, qint64 expiresAtMs);
    // Ends the session at once; the stored copy is removed right after (await sessionStored()).
    void signOut();
    // Completes when the keychain holds the current session state.
    [[nodiscard]] QCoro::Task<void> sessionStored();

    // Tests: the store of the session (nullptr: the keychain).
    static void setSessionBackendForTesting(std::shared_ptr<SecureStoreBackend> backend);

    static QString sessionServiceName();

Q_SIGNALS:
    // Every sign-in and sign-out, and the end of restoreSession().
    void authStateChanged();
    void sessionWriteIdle();

private:
    struct Session
    {
        CloudUser user;
        QString idToken;
        QString refreshToken;
        qint64 expiresAtMs = 0;
    };
    UserCredential start(const IdentitySession &s);
    void persist();
    [[nodiscard]] static QCoro::Task<void> runWriter(CloudAuth *self);
    // Shared, so a write in flight keeps its store when this object goes first.
    std::shared_ptr<SecureStoreBackend> backend();

    std::shared_ptr<SecureStoreBackend> m_keychain;

    std::optional<Session> m_session;
    quint64 m_generation = 0;
    bool m_restored = false;
    bool m_stored = false; // the keychain may hold a session
    // The keychain writer: the last wanted state is what ends up stored.
    std::optional<QString> m_wanted;
    bool m_dirty = false;
    bool m_writing = false;
};

} // namespace norvel
