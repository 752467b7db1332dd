#include "services/cloud_auth.h"

#include "core/utils/deployment.h"
#include "core/utils/clock.h"
#include "services/rest_call.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace norvel {

namespace {
// Refresh a little early so a token does not expire on the way.
constexpr qint64 kExpirySlackMs = 60 * 1000;
} // namespace

CloudAuth &CloudAuth::instance()
{
    static CloudAuth *auth = new CloudAuth;
    return *auth;
}

std::optional<CloudUser> CloudAuth::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

void CloudAuth::setSession(CloudUser user, QString idToken, QString refreshToken, qint64 expiresAtMs)
{
    ++m_generation;
    m_session = Session{std::move(user), std::move(idToken), std::move(refreshToken), expiresAtMs};
    Q_EMIT authStateChanged();
}

void CloudAuth::signOut()
{
    ++m_generation;
    const bool was = m_session.has_value();
    m_session.reset();
    if (was)
        Q_EMIT authStateChanged();
}

QCoro::Task<QString> CloudAuth::idToken(bool forceRefresh)
{
    if (!m_session)
        throw AuthError("no signed-in user");
    // Copied first: GCC 12 moves from a member named in co_return.
    if (!forceRefresh && Clock::nowMs() + kExpirySlackMs < m_session->expiresAtMs) {
        const QString current = m_session->idToken;
        co_return current;
    }
    if (m_session->refreshToken.isEmpty())
        throw AuthError("the sign-in has expired");

    const Deployment &d = Deployment::get();
    const QUrl url(d.secureTokenBaseUrl + QStringLiteral("/token"));
    if (!Deployment::safeForSecrets(url))
        throw AuthError("refusing to send credentials over an insecure connection");
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    req.setRawHeader("X-Goog-Api-Key", d.firebaseApiKey.toUtf8());
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), m_session->refreshToken);
    const quint64 generation = m_generation;
    const QByteArray verb("POST");
    const QByteArray formBody = form.toString(QUrl::FullyEncoded).toUtf8();
    const CancelToken never;
    const RestReply reply = co_await RestCall::send(req, verb, formBody, never, 30000);
    if (reply.transportFailed())
        throw AuthError(("token refresh failed: " + RestCall::transportErrorText(reply)).toStdString());
    const QJsonObject body = QJsonDocument::fromJson(reply.body).object();
    if (reply.status != 200 || !body.value(QStringLiteral("id_token")).isString())
        throw AuthError("token refresh failed: HTTP " + std::to_string(reply.status));
    // A sign-out or another sign-in meanwhile makes this token stale.
    if (generation != m_generation || !m_session)
        throw AuthError("the signed-in user changed");
    m_session->idToken = body.value(QStringLiteral("id_token")).toString();
    const QString refresh = body.value(QStringLiteral("refresh_token")).toString();
    if (!refresh.isEmpty())
        m_session->refreshToken = refresh;
    m_session->expiresAtMs =
        Clock::nowMs() + body.value(QStringLiteral("expires_in")).toString(QStringLiteral("3600")).toLongLong() * 1000;
    const QString fresh = m_session->idToken;
    co_return fresh;
}

} // namespace norvel
