#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;

namespace norvel::test {

// One request as the fake server saw it.
struct HttpRequest
{
    QByteArray method; // "POST"
    QString path; // decoded path without the query, "/v1beta/models/x:generateContent"
    QString target; // the raw request target as sent, query included
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// What the fake server answers.
struct HttpResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0; // answer after this long
    bool hang = false; // never answer (the client has to give up or abort)
    // Faults of the body, for downloads: the body goes out in pieces of chunkBytes (0: at once), chunkDelayMs
    // apart; it is cut off (connection closed) or stalls (connection kept open and silent) after that many
    // bytes; without Content-Length the body ends when the connection closes.
    int chunkBytes = 0;
    int chunkDelayMs = 0;
    qint64 cutAfterBytes = -1;
    qint64 stallAfterBytes = -1;
    bool sendContentLength = true;
    // The body sent again and again, with no Content-Length, until the client closes the connection.
    bool endless = false;

    static HttpResponse json(const QJsonObject &object, int status = 200);
    static HttpResponse json(const QJsonDocument &doc, int status = 200);
    static HttpResponse text(const QByteArray &body, int status = 200);
    static HttpResponse redirect(const QByteArray &location, int status = 302);
};

// A small HTTP/1.1 server on 127.0.0.1 for tests of the cloud clients. Each route or the fallback handler
// builds the answer; every request is recorded for field-by-field checks.
class FakeHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    quint16 port() const;

    // Answers requests with this method and exact path; later routes for the same pair replace earlier ones.
    void route(const QByteArray &method, const QString &path, Handler handler);
    // Answers everything that no route matched (404 with an empty JSON object when unset).
    void setFallback(Handler handler);

    QList<HttpRequest> requests() const { return m_requests; }
    HttpRequest lastRequest() const { return m_requests.isEmpty() ? HttpRequest{} : m_requests.last(); }
    int requestCount() const { return m_requests.size(); }
    // Requests whose connection the client closed before the answer went out (aborted calls).
    int abandonedCount() const { return m_abandoned; }
    void clearRequests();
    // Refused connections on demand: stops listening, and listens again on the same port.
    void setRefusing(bool refusing);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool tryParse(Connection &c, HttpRequest &out);
    void answer(QTcpSocket *socket, const HttpRequest &req);

    QTcpServer m_server;
    QHash<QString, Handler> m_routes;
    Handler m_fallback;
    QList<HttpRequest> m_requests;
    QHash<QTcpSocket *, Connection *> m_connections;
    int m_abandoned = 0;
    quint16 m_port = 0;
};

} // namespace norvel::test
