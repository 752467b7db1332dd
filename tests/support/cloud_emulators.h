#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtTest/QTest>

#include <optional>

namespace norvel {
class CloudAuth;
}

namespace norvel::test {

// The real document store emulator (under cloud/firestore.rules) and identity emulator on 127.0.0.1.
// A test run starts them once (CTest fixture "cloud_emulators", see tests/CMakeLists.txt); a test
// program run by itself starts its own on first use and they stop when it exits. Each test takes a
// project of its own, so documents never leak between tests; accounts are shared, so signUp() makes
// a fresh e-mail each time.
//
//   REQUIRE_CLOUD_EMULATORS(emu);                   // QSKIPs with one line where the store emulator is absent
//   const QString project = emu->newProject();      // an empty store with the deployed rules
//   emu->pointDeploymentAt(project);                // Deployment's store, identity and token addresses
//   const EmulatorUser a = emu->signUp();           // a.uid, a.idToken, a.refreshToken, a.email, a.password
//   CloudEmulators::tokenFor("A")                   // or a store-only token for a fixed uid
//   CloudEmulators::signInAs(auth, "A")             // that CloudAuth signed in with that token
//   auth.setSession(..., a.idToken, a.refreshToken, ...);
//   emu->putPlain(project, "admin_notices/n1", {...});   // as the owner, past the rules
//   emu->send("GET", emu->documentUrl(project, "users/x/notes/n1"), {}, a.idToken).status
class CloudEmulators
{
public:
    // Nullptr where the emulators are not installed; absentReason() then says why.
    static CloudEmulators *get();
    static QString absentReason();

    QString storeUrl() const { return m_store; } // REST under {storeUrl}/v1
    QString identityUrl() const { return m_identity; } // {identityUrl}/identitytoolkit.googleapis.com/v1

    QString newProject();
    // Sets the document store, identity and token refresh addresses and the project id of Deployment.
    // File storage is left where it was (a FakeCloud's, when the test points Deployment at one first).
    void pointDeploymentAt(const QString &project) const;

    // "{storeUrl}/v1/projects/{project}/databases/(default)/documents/{path}"
    QString documentUrl(const QString &project, const QString &path = {}) const;

    struct Reply
    {
        int status = 0;
        QJsonObject json;
        QByteArray body;
    };
    // One request with an API key header, waited for; body sent as JSON unless empty; bearer "owner" passes
    // every rule.
    Reply send(const QByteArray &method, const QString &url, const QJsonObject &body = {},
               const QString &bearer = {}) const;

    struct User
    {
        QString uid;
        QString email;
        QString password;
        QString idToken;
        QString refreshToken;
    };
    // A new e-mail account ("{name}-{n}@norvel.test", lower case).
    User signUp(const QString &name = QStringLiteral("user"), const QString &password = QStringLiteral("secret1"));

    // Disables or enables an account as its owner would: a disabled account's refresh tokens are refused,
    // which ends its sessions at their next refresh.
    void setDisabled(const QString &uid, bool disabled) const;

    // An ID token the store emulator takes as this uid (made here, unsigned as the identity emulator's are), for
    // store tests that need fixed user ids and no account.
    static QString tokenFor(const QString &uid);
    // Signs auth in as this uid with tokenFor(uid), never expiring (no refresh token).
    static void signInAs(CloudAuth &auth, const QString &uid);

    // Documents as the owner, past the rules.
    void putPlain(const QString &project, const QString &path, const QVariantMap &fields) const;
    std::optional<QVariantMap> plain(const QString &project, const QString &path) const;
    // The ids of the documents directly in a collection.
    QStringList idsIn(const QString &project, const QString &collection) const;

private:
    CloudEmulators(QString store, QString identity);

    QString m_store;
    QString m_identity;
    int m_projects = 0;
    int m_users = 0;
};

using EmulatorUser = CloudEmulators::User;

} // namespace norvel::test

#define REQUIRE_CLOUD_EMULATORS(var)                                                                                   \
    ::norvel::test::CloudEmulators *var = ::norvel::test::CloudEmulators::get();                                       \
    if (!var)                                                                                                          \
    QSKIP(qPrintable(::norvel::test::CloudEmulators::absentReason()))
