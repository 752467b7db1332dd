/*
 * Keeps the signed-in cloud session in memory and mirrors its user and refresh token into a
 * keychain entry. Sign-ins go through IdentityClient; start then installs the session, persists
 * it, and the caller waits until the write has settled. idToken hands out the cached token or
 * refreshes it shortly before expiry. A generation counter, raised by each sign-in, sign-out,
 * restore and setSession, lets awaited work notice that the session changed under it, and
 * restoreSession reads the stored session once and applies it only if nothing newer happened.
 * Keychain writes go through one writer coroutine that always stores the latest wanted value.
 */
#include "services/cloud_auth.h"

#include "core/utils/clock.h"
#include "core/utils/keychain_backend.h"
#include "core/utils/log.h"
#include "core/utils/unawaited.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace norvel {

namespace {
// Refresh a little early so a token does not expire on the way.
constexpr qint64 kExpirySlackMs = 60 * 1000;
const QString kSessionKey = QStringLiteral("session");

// A process-wide test override, checked before the instance's own keychain on every backend()
// call.
std::shared_ptr<SecureStoreBackend> &backendOverride()
{
    static std::shared_ptr<SecureStoreBackend> b;
    return b;
}

// Missing or empty values become nothing, so absent optional fields of the user stay absent.
std::optional<QString> text(const QJsonObject &o, const char *key)
{
    const QString v = o.value(QLatin1String(key)).toString();
    if (v.isEmpty())
        return std::nullopt;
    return v;
}
} // namespace

CloudAuth::CloudAuth(QObject *parent) : QObject(parent)
{ }

QString CloudAuth::sessionServiceName()
{
    return KeychainBackend::defaultServiceName() + QStringLiteral(" Account");
}

void CloudAuth::setSessionBackendForTesting(std::shared_ptr<SecureStoreBackend> backend)
{
    backendOverride() = std::move(backend);
}

std::shared_ptr<SecureStoreBackend> CloudAuth::backend()
{
    if (backendOverride())
        return backendOverride();
    if (!m_keychain)
        m_keychain = std::make_shared<KeychainBackend>(sessionServiceName());
    return m_keychain;
}

std::optional<CloudUser> CloudAuth::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

QCoro::Task<void> CloudAuth::restoreSession()
{
    // Restoring happens once; a sign-in or setSession also marks it done.
    if (m_restored)
        co_return;
    const quint64 generation = m_generation;
    const QPointer<CloudAuth> alive(this);
    const std::shared_ptr<SecureStoreBackend> store = backend();
    std::optional<QString> stored;
    try {
        stored = co_await store->read(kSessionKey);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Auth] stored session could not be read: ") + QString::fromUtf8(e.what()));
    }
    // A restore that finished first, or a sign-in during the read, has already set m_restored.
    if (!alive || m_restored)
        co_return;
    m_restored = true;
    // A sign-in or sign-out during the read is newer than what was stored.
    if (generation != m_generation && stored && !m_session) {
        // Signed out while the read ran: the stored session must not come back next time.
        m_stored = true;
        persist();
    }
    if (generation == m_generation && stored) {
        const QJsonObject o = QJsonDocument::fromJson(stored->toUtf8()).object();
        Session s;
        s.user = CloudUser{o.value(QStringLiteral("uid")).toString(), text(o, "email"), text(o, "displayName"),
                           text(o, "photoUrl")};
        s.refreshToken = o.value(QStringLiteral("refreshToken")).toString();
        // A stored entry without uid or refresh token is ignored; authStateChanged is still
        // emitted.
        if (!s.user.uid.isEmpty() && !s.refreshToken.isEmpty()) {
            // Raising the generation makes any refresh started before the restore throw
            // user-mismatch.
            ++m_generation;
            m_session = s;
            m_stored = true;
            logLine(QStringLiteral("[Auth] session restored"));
        }
    }
    Q_EMIT authStateChanged();
}

// Marks the restore done so a pending read cannot overwrite this session; an expiresInSeconds of
// 3600 gives an expiry of now plus 3,600,000 ms.
UserCredential CloudAuth::start(const IdentitySession &s)
{
    ++m_generation;
    m_restored = true;
    m_session = Session{s.user, s.idToken, s.refreshToken, Clock::nowMs() + s.expiresInSeconds * 1000};
    m_stored = true;
    persist();
    Q_EMIT authStateChanged();
    return UserCredential{s.user};
}

// Leaves m_stored and the keychain as they are, so this session is written by a later persist only
// when m_stored is already true.
void CloudAuth::setSession(CloudUser user, QString idToken, QString refreshToken, qint64 expiresAtMs)
{
    ++m_generation;
    m_restored = true;
    m_session = Session{std::move(user), std::move(idToken), std::move(refreshToken), expiresAtMs};
    Q_EMIT authStateChanged();
}

void CloudAuth::signOut()
{
    ++m_generation;
    const bool was = m_session.has_value();
    m_session.reset();
    // Only a session that reached the keychain (or one not yet read back) has anything to remove there.
    if (m_stored || !m_restored) {
        m_stored = false;
        persist();
    }
    if (was)
        Q_EMIT authStateChanged();
}

void CloudAuth::persist()
{
    if (m_session && !m_stored) // a session of this run only
        return;
    if (m_session) {
        const CloudUser &u = m_session->user;
        QJsonObject o{{"uid", u.uid}, {"refreshToken", m_session->refreshToken}};
        if (u.email)
            o.insert(QStringLiteral("email"), *u.email);
        if (u.displayName)
            o.insert(QStringLiteral("displayName"), *u.displayName);
        if (u.photoUrl)
            o.insert(QStringLiteral("photoUrl"), *u.photoUrl);
        m_wanted = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    } else {
        m_wanted.reset();
    }
    // Calls made while a write runs only replace m_wanted and set the dirty flag; the running
    // writer loops and stores the latest value, so a burst of changes costs at most one extra
    // write.
    m_dirty = true;
    if (!m_writing)
        unawaited(runWriter(this));
}

QCoro::Task<void> CloudAuth::runWriter(CloudAuth *self)
{
    // The write in flight finishes even when the object goes meanwhile; nothing after it is written.
    const QPointer<CloudAuth> alive(self);
    self->m_writing = true;
    while (alive && self->m_dirty) {
        self->m_dirty = false;
        const std::optional<QString> wanted = self->m_wanted;
        const std::shared_ptr<SecureStoreBackend> store = self->backend();
        try {
            if (wanted)
                co_await store->write(kSessionKey, *wanted);
            else
                co_await store->remove(kSessionKey);
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[Auth] session could not be stored: ") + QString::fromUtf8(e.what()));
        }
    }
    // When the object went during a write, its flags and signal are not touched.
    if (!alive)
        co_return;
    self->m_writing = false;
    Q_EMIT self->sessionWriteIdle();
}

// Returns at once when no write is running; otherwise waits for the writer's idle signal.
QCoro::Task<void> CloudAuth::sessionStored()
{
    while (m_writing)
        co_await qCoro(this, &CloudAuth::sessionWriteIdle);
}

QCoro::Task<UserCredential> CloudAuth::signInWithEmail(QString email, QString password)
{
    const IdentitySession s = co_await IdentityClient::signInWithPassword(email, password);
    const UserCredential credential = start(s);
    // The credential is handed back only after the keychain write settled; a failed write is only
    // logged.
    co_await sessionStored();
    co_return credential;
}

QCoro::Task<UserCredential> CloudAuth::signUpWithEmail(QString email, QString password)
{
    const IdentitySession s = co_await IdentityClient::signUp(email, password);
    const UserCredential credential = start(s);
    co_await sessionStored();
    co_return credential;
}

QCoro::Task<UserCredential> CloudAuth::signInWithIdp(QString providerId, QString idToken, QString accessToken,
                                                     QString rawNonce)
{
    const IdentitySession s = co_await IdentityClient::signInWithIdp(providerId, idToken, accessToken, rawNonce);
    const UserCredential credential = start(s);
    co_await sessionStored();
    co_return credential;
}

QCoro::Task<void> CloudAuth::updateDisplayName(QString displayName)
{
    const QString token = co_await idToken();
    // Taken after the token fetch: a sign-out or other sign-in during the update call drops the
    // local rename.
    const quint64 generation = m_generation;
    co_await IdentityClient::updateDisplayName(token, displayName);
    if (generation != m_generation || !m_session)
        co_return;
    m_session->user.displayName = displayName;
    persist();
    Q_EMIT authStateChanged();
    co_await sessionStored();
}

QCoro::Task<QString> CloudAuth::idToken(bool forceRefresh)
{
    if (!m_session)
        throw AuthException(QStringLiteral("no-current-user"), QStringLiteral("No user is signed in."));
    // Copied first: GCC 12 moves from a member named in co_return.
    if (!forceRefresh && !m_session->idToken.isEmpty() && Clock::nowMs() + kExpirySlackMs < m_session->expiresAtMs) {
        const QString current = m_session->idToken;
        co_return current;
    }
    if (m_session->refreshToken.isEmpty())
        throw AuthException(QStringLiteral("user-token-expired"), QStringLiteral("The sign-in has expired."));
    const quint64 generation = m_generation;
    const QString refreshToken = m_session->refreshToken;
    const QPointer<CloudAuth> alive(this);
    RefreshedToken fresh;
    try {
        fresh = co_await IdentityClient::refresh(refreshToken);
    } catch (const AuthException &e) {
        // Only a refusal for good ends the session; the network may come back.
        if (e.endsSession() && alive && generation == m_generation && m_session) {
            logLine(QStringLiteral("[Auth] session ended: ") + e.code());
            signOut();
        }
        throw;
    }
    // A sign-out, another sign-in or the end of this service meanwhile makes this token stale.
    if (!alive || generation != m_generation || !m_session)
        throw AuthException(QStringLiteral("user-mismatch"), QStringLiteral("The signed-in user changed."));
    m_session->idToken = fresh.idToken;
    m_session->expiresAtMs = Clock::nowMs() + fresh.expiresInSeconds * 1000;
    // Only a rotated refresh token changes what the keychain holds, so only then is the session
    // persisted.
    if (!fresh.refreshToken.isEmpty() && fresh.refreshToken != m_session->refreshToken) {
        m_session->refreshToken = fresh.refreshToken;
        persist();
    }
    const QString token = m_session->idToken;
    co_return token;
}

} // namespace norvel
