/*
 * Tests IdentityClient's password sign-in, provider sign-in and token refresh against a local
 * FakeHttpServer. Before each case, init points both base-URL environment variables at the
 * server's /identity and /securetoken paths and reloads Deployment so the client uses them.
 * cleanup unsets the variables, reloads again, and only then drops the server. The data-driven
 * case routes one endpoint to a JSON reply with the mark's bytes prepended to the body. It then
 * checks that the parsed display name or ID token still begins with U+FEFF.
 */
#include "core/utils/deployment.h"
#include "coro_test.h"
#include "fake_http_server.h"
#include "services/identity_client.h"

#include <QTest>

using namespace norvel;
using namespace norvel::test;

class IdentityClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeHttpServer> m_server;

private slots:
    void init()
    {
        m_server = std::make_unique<FakeHttpServer>();
        qputenv("NORVEL_AUTH_BASE_URL", (m_server->baseUrl() + QStringLiteral("/identity")).toUtf8());
        qputenv("NORVEL_SECURE_TOKEN_BASE_URL", (m_server->baseUrl() + QStringLiteral("/securetoken")).toUtf8());
        // Deployment::reload runs after the variables change, so the new base URLs take effect in
        // this case.
        Deployment::reload();
    }
    void cleanup()
    {
        qunsetenv("NORVEL_AUTH_BASE_URL");
        qunsetenv("NORVEL_SECURE_TOKEN_BASE_URL");
        Deployment::reload();
        // The server is released last, after the environment no longer points at it.
        m_server.reset();
    }

    // A reply led by a byte order mark whose texts start with U+FEFF too: the mark before the document is
    // no part of it, the ones in texts stay.
    void repliesKeepALeadingMark_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("expected"); // the display name, or the fresh ID token
        const QString mark(QChar(0xFEFF));
        // Both sign-in rows share this reply; only displayName carries the mark, so it alone tells
        // whether an inner mark survives.
        const QJsonObject session{
            {"localId", "u1"},     {"idToken", "id-1"},           {"refreshToken", "r-1"},
            {"email", "a@x.test"}, {"displayName", mark + "Ann"}, {"photoUrl", "https://photo.test/a"}};
        QTest::newRow("password sign-in") << "/identity/accounts:signInWithPassword" << session << mark + "Ann";
        QTest::newRow("provider sign-in") << "/identity/accounts:signInWithIdp" << session << mark + "Ann";
        // The refresh reply uses snake_case keys and gives expires_in as a string.
        QTest::newRow("token refresh") << "/securetoken/token"
                                       << QJsonObject{{"id_token", mark + "id-2"},
                                                      {"refresh_token", "r-2"},
                                                      {"expires_in", "3600"}}
                                       << mark + "id-2";
    }
    void repliesKeepALeadingMark()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, expected);
        m_server->route("POST", path, [reply](const HttpRequest &) {
            // HttpResponse::json produces the plain body; the prepend then places the mark ahead
            // of the document, outside any JSON value.
            HttpResponse r = HttpResponse::json(reply); // texts written raw, as a server may
            r.body.prepend("\xEF\xBB\xBF");
            return r;
        });
        QString read;
        // The path suffix picks the client call. The refresh row falls through to the else branch
        // and reads idToken instead of the display name.
        if (path.endsWith(QLatin1String(":signInWithPassword")))
            read = runTask(IdentityClient::signInWithPassword(QStringLiteral("a@x.test"), QStringLiteral("secret1")))
                       .user.displayName.value_or(QString());
        else if (path.endsWith(QLatin1String(":signInWithIdp")))
            read = runTask(IdentityClient::signInWithIdp(QStringLiteral("google.com"), QStringLiteral("g-token"), {}))
                       .user.displayName.value_or(QString());
        else
            read = runTask(IdentityClient::refresh(QStringLiteral("r-1"))).idToken;
        // For the password row, expected is the mark followed by "Ann". A parser that also
        // stripped the mark inside the text would return just "Ann" and fail here.
        QCOMPARE(read, expected);
    }
};

QTEST_GUILESS_MAIN(IdentityClientTest)
#include "identity_client_test.moc"
