#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace norvel::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests: one response per connection, answered by a handler,
// with faults on demand (a body cut off, a pause mid-body, no answer at all).
class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray path; // with the query
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Response
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool sendContentLength = true; // false: the body ends when the connection closes
        qint64 cutAfterBytes = -1;     // close the connection after this many body bytes
        qint64 stallAfterBytes = -1;   // stop sending (and keep the connection open) after this many
        bool noAnswer = false;         // read the request, never answer
        int chunkBytes = 64 * 1024;    // the body goes out in pieces of this size...
        int chunkDelayMs = 0;          // ...this far apart

        static Response redirect(const QByteArray &location, int status = 302);
    };

    using Handler = std::function<Response(const Request &)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    // Listens on 127.0.0.1 at a free port.
    bool listen();
    QUrl url(const QString &path = QStringLiteral("/")) const;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Shorthand: the same response for every request to this path; others get 404.
    void route(const QByteArray &path, Response response);

    QList<Request> requests() const { return m_requests; }

private:
    void onConnection();
    void answer(class QTcpSocket *socket, const Request &request);

    QTcpServer m_server;
    Handler m_handler;
    QMap<QByteArray, Response> m_routes;
    QList<Request> m_requests;
};

} // namespace norvel::test
