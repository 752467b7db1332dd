/*
 * Tests the sign-in service end to end against in-process fakes: a fake OAuth server, the identity
 * service of the account fixture, and a URL launcher that records what it is asked to open instead
 * of starting a browser. The launcher's onOpen hook plays the user. It has the fake server
 * authorize the consent URL and then follows the returned redirect from a detached thread, because
 * the loopback redirect receiver is served by this thread's event loop. Each test then checks the
 * returned credential, the current user, the requests the fakes recorded and the captured log
 * lines. Apple sign-in is driven through a scripted implementation of its interface.
 */
#include "cloud_account_fixture.h"
#include "coro_test.h"
#include "fake_google_oauth.h"
#include "log_capture.h"
#include "recording_url_launcher.h"
#include "services/auth_service.h"
#include "services/cloud_auth.h"
#include "services/unavailable_apple_sign_in.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

#include <thread>

using namespace norvel;
using namespace norvel::test;

namespace {

// The browser following a redirect: the HTTP status, or 0 when the connection was refused.
int follow(const QUrl &url)
{
    // Plain HTTP over a raw socket, so no client library or extra event loop on this thread is
    // involved.
    QTcpSocket socket;
    // The host is fixed to the loopback address and only the port is taken from the URL, because
    // the redirect receiver listens locally.
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
    // A refused or already closed port ends here with 0, which is the status expected for a
    // redirect followed after the receiver has stopped.
    if (!socket.waitForConnected(2000))
        return 0;
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    if (!target.startsWith('/')) // as browsers do, an empty path is "/"
        target.prepend('/');
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    // Reads until the peer closes or stays silent for 2 s, whichever comes first.
    while (socket.waitForReadyRead(2000))
        answer += socket.readAll();
    if (answer.isEmpty())
        return 0;
    // A status line such as "HTTP/1.1 400 Bad Request" splits into words, and element 1 is "400";
    // if there is no second word, value(1) is empty and toInt gives 0.
    return answer.split(' ').value(1).toInt();
}

// A browser on its own thread (the redirect receiver needs this thread's event loop), following the
// addresses one after the other.
struct Browser
{
    // Guards statuses, which the worker thread appends to while the test thread polls them.
    QMutex mutex;
    QList<int> statuses;
    // Returns a copy taken under the lock, so QTRY polling never reads the list mid-append.
    QList<int> done()
    {
        QMutexLocker lock(&mutex);
        return statuses;
    }
};
std::shared_ptr<Browser> followLater(QList<QUrl> urls)
{
    // Shared ownership keeps the Browser alive for the detached thread even when the caller drops
    // the returned pointer, as the refusal case does.
    auto b = std::make_shared<Browser>();
    // Detached, not joined: tests wait by polling done() until it has as many entries as URLs
    // given.
    std::thread([b, urls] {
        for (const QUrl &u : urls) {
            // URLs are followed one at a time in the given order, so statuses line up with urls
            // index by index.
            const int status = follow(u);
            QMutexLocker lock(&b->mutex);
            b->statuses.append(status);
        }
    }).detach();
    return b;
}

// Stands in for the platform's Apple sign-in: it records the nonce hash it was handed and returns,
// or throws, whatever answer produces.
class ScriptedApple : public AppleSignIn
{
public:
    // Set by each test before signing in; throwing from it simulates an authorization error such
    // as a cancel.
    std::function<AppleIdCredential()> answer;
    QString seenNonceHash;
    QCoro::Task<AppleIdCredential> authorize(QString nonceSha256) override
    {
        seenNonceHash = nonceSha256;
        co_return answer();
    }
};

} // namespace

// Every test gets fresh fakes from init and loses them in cleanup, so no state carries between
// tests.
class AuthServiceTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CloudAccountFixture> m_account;
    // Points into m_account, so it is valid only while that fixture lives; init sets both
    // together.
    FakeIdentity *m_identity = nullptr;
    std::unique_ptr<FakeGoogleOAuth> m_google;
    std::shared_ptr<RecordingUrlLauncher> m_browser;
    std::unique_ptr<CloudAuth> m_auth;

    // Builds a real GoogleSignIn pointed at the fake server's URLs and client id, with an empty
    // second setting; waitLimitMs bounds how long it waits for the redirect, and the timeout case
    // passes 200.
    std::shared_ptr<GoogleSignIn> googleClient(int waitLimitMs = 10000)
    {
        GoogleOAuthSettings s{m_google->clientId, QString(), m_google->authUrl(), m_google->tokenUrl(), waitLimitMs};
        return std::make_shared<GoogleSignIn>(s, m_browser);
    }

private Q_SLOTS:
    void init()
    {
        m_account = std::make_unique<CloudAccountFixture>();
        m_identity = &m_account->identity;
        m_google = std::make_unique<FakeGoogleOAuth>();
        m_browser = std::make_shared<RecordingUrlLauncher>();
        m_auth = std::make_unique<CloudAuth>();
    }
    // Tears down the service first, then the fake server, then the fixture that owns m_identity.
    void cleanup()
    {
        m_auth.reset();
        m_google.reset();
        m_account.reset();
    }

    void googleFlowEndToEnd()
    {
        std::shared_ptr<Browser> browser;
        // Runs when the service opens the consent page. It authorizes as the user, registers
        // Google's ID token with the identity fake so the later exchange is accepted, and prepares
        // a copy of the redirect with a wrong state.
        m_browser->onOpen = [this, &browser](const QUrl &consent) {
            const QUrl redirect = m_google->authorize(consent, "g@example.test");
            m_identity->acceptIdpToken("google.com", m_google->idToken, "g@example.test");
            QUrl forged = redirect;
            QUrlQuery q(forged);
            q.removeAllQueryItems("state");
            q.addQueryItem("state", "forged");
            forged.setQuery(q);
            // Expected statuses are 400, 200, 0: the forged state is rejected while the receiver
            // keeps listening, the real redirect is accepted, and afterwards the port is closed.
            browser = followLater({forged, redirect, redirect});
        };
        AuthService service(*m_auth, googleClient());
        LogCapture log;
        // runTask drives the coroutine to its end on this thread, which also serves the redirect
        // receiver.
        const std::optional<UserCredential> credential = runTask(service.signInWithGoogle());
        QVERIFY(credential);
        QCOMPARE(credential->user.email, std::optional<QString>("g@example.test"));
        QCOMPARE(m_auth->currentUser()->uid, credential->user.uid);

        // A forged state is refused, the real redirect taken, a second one finds the port closed.
        QTRY_COMPARE(browser->done().size(), 3);
        QCOMPARE(browser->done(), (QList<int>{400, 200, 0}));

        const QUrlQuery consent = m_google->lastConsent;
        QCOMPARE(consent.queryItemValue("client_id"), m_google->clientId);
        QCOMPARE(consent.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
        QCOMPARE(consent.queryItemValue("response_type"), QStringLiteral("code"));
        QVERIFY(consent.queryItemValue("redirect_uri", QUrl::FullyDecoded).startsWith("http://127.0.0.1:"));
        // The state must be unguessable, so at least 32 characters are required.
        QVERIFY(consent.queryItemValue("state").size() >= 32);
        // The exchange carried the verifier whose S256 hash the consent page saw.
        const QString verifier = m_google->lastExchange.queryItemValue("code_verifier");
        // 43 to 128 characters is the PKCE verifier length range.
        QVERIFY(verifier.size() >= 43 && verifier.size() <= 128);
        // challengeFor applies the S256 transform; equality proves the verifier sent at token
        // exchange is the one the consent request committed to.
        QCOMPARE(GoogleSignIn::challengeFor(verifier), consent.queryItemValue("code_challenge"));
        // The identity service received Google's ID token.
        const QUrlQuery post(m_identity->idpRequests.last().value("postBody").toString());
        QCOMPARE(post.queryItemValue("providerId"), QStringLiteral("google.com"));
        QCOMPARE(post.queryItemValue("id_token", QUrl::FullyDecoded), m_google->idToken);

        QCOMPARE(log.lines().first(), QStringLiteral("[Auth] Starting Google Sign-In..."));
        QVERIFY(log.contains("[Auth] Google user: g@example.test"));
        QVERIFY(log.contains("[Auth] Signing in to Firebase with Google credential..."));
        // No log line may contain the ID token or the PKCE verifier.
        for (const QString &line : log.lines())
            QVERIFY(!line.contains(m_google->idToken) && !line.contains(verifier));
    }

    void googleCancelReturnsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("browser never returns") << "timeout";
        QTest::newRow("user closes the wait") << "close";
        QTest::newRow("consent refused") << "refuse";
    }
    // All three ways of not finishing give the same outcome: an empty result, the cancellation log
    // line, no signed-in user and no request to the identity service.
    void googleCancelReturnsNothing()
    {
        QFETCH(QString, how);
        // Only the timeout row gets a 200 ms wait limit, so it ends quickly; the others would wait
        // 10 s.
        AuthService service(*m_auth, googleClient(how == "timeout" ? 200 : 10000));
        m_browser->onOpen = [this, how, &service](const QUrl &consent) {
            // The single shot fires from the event loop after onOpen has returned, while the
            // service is waiting for the redirect.
            if (how == "close")
                QTimer::singleShot(20, [&service] { service.cancelGoogleSignIn(); });
            // The final true makes the fake server answer with a refused-consent redirect, which
            // is followed like a real one.
            if (how == "refuse")
                followLater({m_google->authorize(consent, "g@example.test", true)});
        };
        LogCapture log;
        QVERIFY(!runTask(service.signInWithGoogle()));
        QVERIFY(log.contains("[Auth] Google Sign-In cancelled by user"));
        QVERIFY(!m_auth->currentUser());
        QVERIFY(m_identity->idpRequests.isEmpty());
    }

    void googleWithoutIdTokenFails()
    {
        // The token reply then lacks an ID token; the service must fail with the user-facing
        // message and log both the hint and the error.
        m_google->sendIdToken = false;
        m_browser->onOpen
            = [this](const QUrl &consent) { followLater({m_google->authorize(consent, "g@example.test")}); };
        AuthService service(*m_auth, googleClient());
        LogCapture log;
        // The failure must come out as an exception, not as an empty result.
        try {
            runTask(service.signInWithGoogle());
            QFAIL("no error");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Google Sign-In failed: no ID token received. Check Firebase Console > "
                                    "Authentication > Google provider configuration."));
        }
        QVERIFY(log.contains("[Auth] Google Sign-In: no idToken — check SERVER_CLIENT_ID / serverClientId"));
        QVERIFY(log.contains("[Auth] Google Sign-In error: Google Sign-In failed: no ID token received."));
    }

    // The token reply and the ID token's payload are read so that a leading U+FEFF stays.
    void googleRepliesKeepALeadingMark()
    {
        // U+FEFF at the very start of the email and the access token fails the comparisons below
        // if any read of the reply or of the token payload drops it.
        const QString email = QStringLiteral("\uFEFFg@example.test");
        m_google->accessToken = QStringLiteral("\uFEFFya29.access");
        m_browser->onOpen = [this, email](const QUrl &consent) { followLater({m_google->authorize(consent, email)}); };
        // Calls GoogleSignIn directly with a fresh cancel token, bypassing AuthService.
        const std::optional<GoogleTokens> tokens = runTask(googleClient()->signIn(CancelToken()));
        QVERIFY(tokens);
        QCOMPARE(tokens->accessToken, m_google->accessToken);
        QCOMPARE(tokens->email, email);
    }

    void appleIsUnavailableHere()
    {
        AuthService service(*m_auth, googleClient(), std::make_shared<UnavailableAppleSignIn>());
        QVERIFY(!service.appleAvailable());
        // Availability follows the implementation passed in: none or the unavailable one gives
        // false, the scripted one gives true.
        QVERIFY(!AuthService(*m_auth, googleClient()).appleAvailable());
        QVERIFY(AuthService(*m_auth, googleClient(), std::make_shared<ScriptedApple>()).appleAvailable());
        LogCapture log;
        // Signing in through the unavailable implementation must throw the authorization exception
        // with code "AuthorizationErrorCode.unknown" and a message containing "error 1000", and
        // must log it.
        try {
            runTask(service.signInWithApple());
            QFAIL("no error");
        } catch (const AppleAuthorizationException &e) {
            QCOMPARE(e.code(), QStringLiteral("AuthorizationErrorCode.unknown"));
            QVERIFY(QString::fromUtf8(e.what()).contains("error 1000"));
        }
        QVERIFY(log.contains("[Auth] Apple Sign-In authorization error: AuthorizationErrorCode.unknown — "));
    }

    void appleBehindItsInterface_data()
    {
        QTest::addColumn<QString>("given"); // "<none>": no name
        QTest::addColumn<QString>("family"); // "<none>": no family name
        QTest::addColumn<QString>("name"); // the display name afterwards ("<none>": unchanged)
        QTest::newRow("full name") << "Ann"
                                   << "Lee"
                                   << "Ann Lee";
        QTest::newRow("given name only") << "Ann"
                                         << "<none>"
                                         << "Ann";
        QTest::newRow("no name") << "<none>"
                                 << "<none>"
                                 << "<none>";
    }
    // Each row signs in with scripted name parts, then the same service signs in again with a
    // cancel.
    void appleBehindItsInterface()
    {
        QFETCH(QString, given);
        QFETCH(QString, family);
        QFETCH(QString, name);
        auto apple = std::make_shared<ScriptedApple>();
        // Captures the fetched row values by reference; answer is called only within runTask
        // below, while they are still alive.
        apple->answer = [&] {
            AppleIdCredential c{"apple-id-token", "apple-code", std::nullopt, std::nullopt};
            if (given != "<none>")
                c.givenName = given;
            if (family != "<none>")
                c.familyName = family;
            return c;
        };
        // Makes the identity fake accept this token for the apple.com provider.
        m_identity->acceptIdpToken("apple.com", "apple-id-token", "a@privaterelay.example");
        AuthService service(*m_auth, googleClient(), apple);
        const std::optional<UserCredential> credential = runTask(service.signInWithApple());
        QVERIFY(credential);
        // The provider saw the hash of the nonce the identity service got raw.
        const QUrlQuery post(m_identity->idpRequests.last().value("postBody").toString());
        // The identity service receives the raw nonce; Apple must have been given the lowercase
        // hex SHA-256 of its UTF-8 bytes.
        const QString raw = post.queryItemValue("nonce", QUrl::FullyDecoded);
        QVERIFY(!raw.isEmpty());
        QCOMPARE(apple->seenNonceHash,
                 QString::fromLatin1(QCryptographicHash::hash(raw.toUtf8(), QCryptographicHash::Sha256).toHex()));
        // Apple's authorization code is posted as access_token.
        QCOMPARE(post.queryItemValue("access_token"), QStringLiteral("apple-code"));
        const auto displayName = m_auth->currentUser()->displayName;
        // The display name joins the parts: "Ann" and "Lee" give "Ann Lee", a given name alone
        // gives "Ann", and no parts leave it unset.
        QCOMPARE(displayName.value_or("<none>"), name);

        // A canceled code from the provider must yield an empty result and a log line, not an
        // exception.
        apple->answer = []() -> AppleIdCredential {
            throw AppleAuthorizationException("AuthorizationErrorCode.canceled", "The user canceled.");
        };
        LogCapture log;
        QVERIFY(!runTask(service.signInWithApple()));
        QVERIFY(log.contains("[Auth] Apple Sign-In cancelled by user"));
    }
};

// Runs under a core application without a GUI.
QTEST_GUILESS_MAIN(AuthServiceTest)
#include "auth_service_test.moc"
