/*
 * Serves the identity and token-service paths of a FakeCloud's server. The constructor registers
 * one handler for both prefixes, and handle() checks the key, then picks the operation from the
 * path: password sign-in, sign-up, provider sign-in, lookup, update or refresh. Accounts, refresh
 * tokens and provider tokens live in this object. Every session comes from sessionFor, which also
 * hands the ID token to the cloud through acceptToken, so lookup and update resolve the caller
 * through the cloud's uidOf. Every answer passes through a logger that appends a Call to the
 * cloud's list before it is returned.
 */
#include "fake_identity.h"

#include <QUrlQuery>

namespace norvel::test {

FakeIdentity::FakeIdentity(FakeCloud &cloud) : m_cloud(cloud)
{
    // Both handlers capture this, so the FakeIdentity must outlive every request the cloud's
    // server answers on these prefixes.
    m_cloud.addHandler(QStringLiteral("/identity/"), [this](const HttpRequest &r) { return handle(r); });
    m_cloud.addHandler(QStringLiteral("/securetoken/"), [this](const HttpRequest &r) { return handle(r); });
}

// Inserting under an existing uid replaces that account; display name and photo start empty and
// the account starts enabled. Provider sign-in stores an empty password, and password sign-in
// rejects empty passwords before it looks up the account, so such accounts cannot sign in with a
// password.
void FakeIdentity::addAccount(const QString &email, const QString &password, const QString &uid)
{
    // The service keeps e-mails in lower case and finds them whatever their case.
    accounts.insert(uid, Account{uid, email.toLower(), password, {}, {}, false});
}

void FakeIdentity::acceptIdpToken(const QString &providerId, const QString &idToken, const QString &email)
{
    m_idpTokens.insert(idToken, {providerId, email});
}

void FakeIdentity::revokeSessions(const QString &uid)
{
    // Only refresh tokens are dropped; ID tokens already handed to the cloud are not withdrawn
    // here. erase returns the following iterator, which is why the loop advances only in the else
    // branch.
    for (auto it = m_refreshTokens.begin(); it != m_refreshTokens.end();) {
        if (it.value() == uid)
            it = m_refreshTokens.erase(it);
        else
            ++it;
    }
}

HttpResponse FakeIdentity::reason(const QString &message)
{
    // Every refusal is a 400 whose message is repeated in a single errors entry with reason
    // invalid. For WEAK_PASSWORD and INVALID_IDP_RESPONSE the message carries a detail after " :
    // ".
    return HttpResponse::json(
        QJsonObject{{"error",
                     QJsonObject{{"code", 400},
                                 {"message", message},
                                 {"errors", QJsonArray{QJsonObject{{"message", message}, {"reason", "invalid"}}}}}}},
        400);
}

QJsonObject FakeIdentity::sessionFor(const Account &a, bool withProfile)
{
    // m_issued counts sessions across all accounts, so if the first session went to uidB
    // (idt.uidB.1), the next one for uidA is idt.uidA.2 and rt.uidA.2. The refresh token reuses
    // the counter without incrementing it.
    const QString idToken = QStringLiteral("idt.%1.%2").arg(a.uid).arg(++m_issued);
    const QString refresh = QStringLiteral("rt.%1.%2").arg(a.uid).arg(m_issued);
    m_cloud.acceptToken(idToken, a.uid);
    // Used refresh tokens are never removed: a refresh issues a new pair, and the old token keeps
    // working until revokeSessions.
    m_refreshTokens.insert(refresh, a.uid);
    QJsonObject o{{"kind", "identitytoolkit#VerifyPasswordResponse"},
                  {"localId", a.uid},
                  {"email", a.email},
                  {"idToken", idToken},
                  {"refreshToken", refresh},
                  {"expiresIn", QString::number(idTokenLifetimeSeconds)},
                  {"registered", true}};
    // Profile fields appear only when set, so an empty name is absent from the reply rather than
    // sent as an empty string.
    if (withProfile && !a.displayName.isEmpty())
        o.insert(QStringLiteral("displayName"), a.displayName);
    if (withProfile && !a.photoUrl.isEmpty())
        o.insert(QStringLiteral("photoUrl"), a.photoUrl);
    return o;
}

HttpResponse FakeIdentity::handle(const HttpRequest &req)
{
    // op is everything after the second slash: "/identity/accounts:lookup" gives
    // "accounts:lookup", while "/identity/v1/accounts:lookup" gives "v1/accounts:lookup" and ends
    // in the 404 branch.
    const QString op = req.path.section(QLatin1Char('/'), 2);
    // Records method, kind, path, uid and status in the cloud's call list. The uid is left empty
    // on refusals, even for a wrong password on a known account; only USER_DISABLED during a
    // refresh carries it.
    auto logged = [&](const QString &kind, const QString &uid, HttpResponse r) {
        m_cloud.calls.append(FakeCloud::Call{req.method, kind, req.path, uid, r.status});
        return r;
    };
    // Keys belong in the header, never in the address.
    if (req.method != "POST" || req.header("x-goog-api-key").isEmpty() || req.target.contains(QLatin1String("key=")))
        return logged(QStringLiteral("refused"), {}, reason(QStringLiteral("API_KEY_INVALID")));
    // The token service sends a form body rather than JSON, so for it this parses to an empty
    // object and goes unused.
    const QJsonObject body = req.json();

    if (req.path.startsWith(QLatin1String("/securetoken/"))) {
        // A form such as grant_type=refresh_token&refresh_token=rt.uidA.2; FullyDecoded undoes
        // percent escapes in the token.
        const QUrlQuery form(QString::fromUtf8(req.body));
        const QString grant = form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded);
        const QString token = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
        // Counted before validation, so refreshCount includes rejected refreshes.
        ++refreshCount;
        if (grant != QLatin1String("refresh_token"))
            return logged(QStringLiteral("refresh"), {}, reason(QStringLiteral("INVALID_GRANT_TYPE")));
        // Unknown and revoked tokens both answer TOKEN_EXPIRED.
        if (!m_refreshTokens.contains(token))
            return logged(QStringLiteral("refresh"), {}, reason(QStringLiteral("TOKEN_EXPIRED")));
        const Account a = accounts.value(m_refreshTokens.value(token));
        if (a.disabled)
            return logged(QStringLiteral("refresh"), a.uid, reason(QStringLiteral("USER_DISABLED")));
        // A full new session is issued, fresh refresh token included, and its fields are renamed
        // into the token service's snake_case reply.
        const QJsonObject s = sessionFor(a);
        return logged(QStringLiteral("refresh"), a.uid,
                      HttpResponse::json(QJsonObject{{"id_token", s["idToken"]},
                                                     {"refresh_token", s["refreshToken"]},
                                                     {"expires_in", s["expiresIn"]},
                                                     {"token_type", "Bearer"},
                                                     {"user_id", a.uid},
                                                     {"project_id", m_cloud.projectId()}}));
    }

    // Lower-cased to match how addAccount stores e-mails, so sign-in and sign-up ignore case.
    const QString email = body.value(QLatin1String("email")).toString().toLower();
    const QString password = body.value(QLatin1String("password")).toString();
    if (op == QLatin1String("accounts:signInWithPassword")) {
        if (!email.contains(QLatin1Char('@')))
            return logged(QStringLiteral("signInWithPassword"), {}, reason(QStringLiteral("INVALID_EMAIL")));
        if (password.isEmpty())
            return logged(QStringLiteral("signInWithPassword"), {}, reason(QStringLiteral("MISSING_PASSWORD")));
        // accounts is ordered by uid, and the first account with this e-mail decides. A wrong
        // password is reported before the disabled flag is checked.
        for (const Account &a : accounts) {
            if (a.email != email)
                continue;
            if (a.password != password)
                return logged(QStringLiteral("signInWithPassword"), {}, reason(QStringLiteral("INVALID_PASSWORD")));
            if (a.disabled)
                return logged(QStringLiteral("signInWithPassword"), {}, reason(QStringLiteral("USER_DISABLED")));
            // Like the service, the reply to a password sign-in carries no profile: accounts:lookup does.
            return logged(QStringLiteral("signInWithPassword"), a.uid, HttpResponse::json(sessionFor(a, false)));
        }
        return logged(QStringLiteral("signInWithPassword"), {}, reason(QStringLiteral("EMAIL_NOT_FOUND")));
    }
    if (op == QLatin1String("accounts:signUp")) {
        if (!email.contains(QLatin1Char('@')))
            return logged(QStringLiteral("signUp"), {}, reason(QStringLiteral("INVALID_EMAIL")));
        if (password.isEmpty())
            return logged(QStringLiteral("signUp"), {}, reason(QStringLiteral("MISSING_PASSWORD")));
        for (const Account &a : accounts)
            if (a.email == email)
                return logged(QStringLiteral("signUp"), {}, reason(QStringLiteral("EMAIL_EXISTS")));
        // The length check comes after the duplicate check, so a five-character password for an
        // existing e-mail answers EMAIL_EXISTS.
        if (password.size() < 6)
            return logged(QStringLiteral("signUp"), {},
                          reason(QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters")));
        // With two accounts stored, the new uid is uid-new-3.
        const QString uid = QStringLiteral("uid-new-%1").arg(accounts.size() + 1);
        addAccount(email, password, uid);
        return logged(QStringLiteral("signUp"), uid, HttpResponse::json(sessionFor(accounts.value(uid))));
    }
    if (op == QLatin1String("accounts:signInWithIdp")) {
        // Recorded before any check, so rejected attempts also appear in idpRequests.
        idpRequests.append(body);
        // postBody is itself a form string, for example providerId=google.com&id_token=T.
        const QUrlQuery post(body.value(QLatin1String("postBody")).toString());
        const QString provider = post.queryItemValue(QStringLiteral("providerId"), QUrl::FullyDecoded);
        const QString idToken = post.queryItemValue(QStringLiteral("id_token"), QUrl::FullyDecoded);
        const auto known = m_idpTokens.value(idToken);
        // An unknown token yields an empty provider. A token registered for one provider is
        // refused when it is presented for another.
        if (known.first.isEmpty() || known.first != provider)
            return logged(QStringLiteral("signInWithIdp"), {},
                          reason(QStringLiteral("INVALID_IDP_RESPONSE : invalid id token")));
        // The nonce is checked only for apple.com, and only while expectedNonce is set.
        if (provider == QLatin1String("apple.com") && !expectedNonce.isEmpty()
            && post.queryItemValue(QStringLiteral("nonce"), QUrl::FullyDecoded) != expectedNonce)
            return logged(QStringLiteral("signInWithIdp"), {}, reason(QStringLiteral("INVALID_IDP_RESPONSE : nonce")));
        QString uid;
        // Links to an existing account with the same e-mail, the last match in uid order;
        // otherwise a password-less account uid-idp-N is created, N being the count plus one.
        for (const Account &a : accounts)
            if (a.email == known.second.toLower())
                uid = a.uid;
        if (uid.isEmpty()) {
            uid = QStringLiteral("uid-idp-%1").arg(accounts.size() + 1);
            addAccount(known.second, {}, uid);
        }
        return logged(QStringLiteral("signInWithIdp"), uid, HttpResponse::json(sessionFor(accounts.value(uid))));
    }
    // The ID token comes in the JSON body, so it is wrapped in a probe's Bearer authorization
    // header to reuse the cloud's uidOf. This runs for every remaining op, unknown ones included.
    const std::optional<QString> tokenUid = [&]() -> std::optional<QString> {
        HttpRequest probe;
        probe.headers.insert("authorization", "Bearer " + body.value(QLatin1String("idToken")).toString().toUtf8());
        return m_cloud.uidOf(probe);
    }();
    if (op == QLatin1String("accounts:lookup")) {
        // Refused when the cloud doesn't know the token, maps it to an empty uid, or the uid has
        // no account here.
        if (!tokenUid || tokenUid->isEmpty() || !accounts.contains(*tokenUid))
            return logged(QStringLiteral("lookup"), {}, reason(QStringLiteral("INVALID_ID_TOKEN")));
        const Account a = accounts.value(*tokenUid);
        QJsonObject user{{"localId", a.uid}, {"email", a.email}};
        if (!a.displayName.isEmpty())
            user.insert(QStringLiteral("displayName"), a.displayName);
        if (!a.photoUrl.isEmpty())
            user.insert(QStringLiteral("photoUrl"), a.photoUrl);
        return logged(QStringLiteral("lookup"), a.uid,
                      HttpResponse::json(QJsonObject{{"kind", "identitytoolkit#GetAccountInfoResponse"},
                                                     {"users", QJsonArray{user}}}));
    }
    if (op == QLatin1String("accounts:update")) {
        const std::optional<QString> uid = tokenUid;
        if (!uid || uid->isEmpty() || !accounts.contains(*uid))
            return logged(QStringLiteral("update"), {}, reason(QStringLiteral("INVALID_ID_TOKEN")));
        // Only the display name changes; a body without displayName sets it to an empty string.
        accounts[*uid].displayName = body.value(QLatin1String("displayName")).toString();
        return logged(QStringLiteral("update"), *uid, HttpResponse::json(QJsonObject{{"localId", *uid}}));
    }
    return logged(QStringLiteral("unknown"), {}, HttpResponse::json(QJsonObject{}, 404));
}

} // namespace norvel::test
