/*
 * Tests RestCall::send against local fake HTTP servers, checking how it handles redirects when a
 * secret header is present. Each test builds a QNetworkRequest with a key or bearer header and
 * runs the send task to completion with runTask. It then checks the servers' request counts and
 * the returned reply.
 */
#include "coro_test.h"
#include "fake_http_server.h"
#include "services/rest_call.h"

#include <QTest>

using namespace norvel;
using namespace norvel::test;

class RestCallTest : public QObject
{
    Q_OBJECT

private slots:
    // A redirect must not carry a key or token to an address the caller never chose.
    void secretsDoNotFollowRedirectsElsewhere_data()
    {
        // Rows vary the header name's case and the redirect code, covering 302, 307 and 308 with
        // GET, POST and PATCH.
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<int>("status");
        QTest::newRow("api key, 307 POST") << QByteArray("x-goog-api-key") << QByteArray("POST") << 307;
        QTest::newRow("api key, 308 POST") << QByteArray("X-Goog-Api-Key") << QByteArray("POST") << 308;
        QTest::newRow("bearer, 307 PATCH") << QByteArray("Authorization") << QByteArray("PATCH") << 307;
        QTest::newRow("bearer, 302 GET") << QByteArray("Authorization") << QByteArray("GET") << 302;
    }
    void secretsDoNotFollowRedirectsElsewhere()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, verb);
        QFETCH(int, status);
        FakeHttpServer service;
        FakeHttpServer elsewhere;
        elsewhere.setFallback([](const HttpRequest &) { return HttpResponse::text("taken", 200); });
        // Every request to the service is answered with a redirect to the second server's address,
        // carrying the row's status code.
        service.setFallback([&](const HttpRequest &) {
            return HttpResponse::redirect((elsewhere.baseUrl() + QStringLiteral("/steal")).toUtf8(), status);
        });

        QNetworkRequest req(QUrl(service.baseUrl() + QStringLiteral("/v1/call")));
        req.setRawHeader(header, "secret-value");
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        // GET sends an empty body, while POST and PATCH send "{}".
        const RestReply reply = runTask(RestCall::send(req, verb, verb == "GET" ? QByteArray() : QByteArray("{}")));

        QCOMPARE(service.requestCount(), 1);
        QCOMPARE(service.lastRequest().header(header), QByteArray("secret-value"));
        // The other server must see zero requests, so dropping only the header while still
        // following the redirect would fail here.
        QCOMPARE(elsewhere.requestCount(), 0);
        QVERIFY(reply.status != 200);
        QVERIFY(reply.body != "taken");
    }

    // The same scheme, host and port is the same service: that redirect is still followed.
    void sameOriginRedirectIsFollowed()
    {
        FakeHttpServer service;
        // The lambda captures service by reference so it can read baseUrl when a request arrives.
        service.route("POST", QStringLiteral("/old"), [&](const HttpRequest &) {
            return HttpResponse::redirect((service.baseUrl() + QStringLiteral("/new")).toUtf8(), 307);
        });
        service.route("POST", QStringLiteral("/new"), [](const HttpRequest &) { return HttpResponse::text("ok"); });

        QNetworkRequest req(QUrl(service.baseUrl() + QStringLiteral("/old")));
        req.setRawHeader("x-goog-api-key", "secret-value");
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        const RestReply reply = runTask(RestCall::send(req, "POST", "{}"));

        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("ok"));
        // Two requests count here: the original one to /old and the followed one to /new.
        QCOMPARE(service.requestCount(), 2);
    }
};

QTEST_MAIN(RestCallTest)
#include "rest_call_test.moc"
