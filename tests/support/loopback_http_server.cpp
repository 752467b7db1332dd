/*
 * Accepts connections and buffers each one's bytes until the headers and the Content-Length body
 * are in, then records the request and answers once, from the handler or the routes. The answer's
 * head goes out at once. The body follows in timed chunks from sendBody, which stops at the cut or
 * stall point and closes the connection unless stalled.
 */
#include "loopback_http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace norvel::test {

namespace {
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Sends the body piece by piece, then closes (or stalls / cuts as the response asks).
void sendBody(QPointer<QTcpSocket> socket, std::shared_ptr<LoopbackHttpServer::Response> r, qint64 offset)
{
    if (!socket)
        return;
    // The body stops at the smallest of its size, cutAfterBytes and stallAfterBytes. With a
    // 200,000-byte body, 64 KiB chunks and stallAfterBytes 100000, two chunks go out (65,536, then
    // 34,464 bytes) and the connection stays open.
    qint64 limit = r->body.size();
    if (r->cutAfterBytes >= 0)
        limit = std::min(limit, r->cutAfterBytes);
    if (r->stallAfterBytes >= 0)
        limit = std::min(limit, r->stallAfterBytes);
    const qint64 n = std::min<qint64>(r->chunkBytes, limit - offset);
    if (n > 0)
        socket->write(r->body.constData() + offset, n);
    offset += std::max<qint64>(n, 0);
    if (offset < limit) {
        // Each later chunk is scheduled on the socket, so the chain stops if the socket is
        // deleted; the QPointer check covers the same case.
        QTimer::singleShot(r->chunkDelayMs, socket, [socket, r, offset] { sendBody(socket, r, offset); });
        return;
    }
    // A stall point at or past the body's end changes nothing, so the connection closes as usual.
    if (r->stallAfterBytes >= 0 && r->stallAfterBytes < r->body.size())
        return; // keep the connection open and silent
    socket->flush();
    socket->disconnectFromHost();
}
} // namespace

LoopbackHttpServer::Response LoopbackHttpServer::Response::redirect(const QByteArray &location, int status)
{
    Response r;
    r.status = status;
    // There is no body, so with sendContentLength left on, the head says Content-Length: 0.
    r.headers.append(qMakePair(QByteArray("Location"), location));
    return r;
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::listen()
{
    // Port 0 lets the system pick a free port; url() reads it back.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void LoopbackHttpServer::route(const QByteArray &path, Response response)
{
    m_routes[path] = std::move(response);
}

void LoopbackHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // Each connection has its own buffer, which the lambda keeps across reads.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request request;
            // Lines are split on '\n' and trimmed, so the '\r' of each CRLF goes. Header names are
            // lower-cased, and a repeated name keeps its last value.
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // Waits for the whole body: with headers ending at offset 100 and Content-Length 20,
            // the buffer must hold 124 bytes.
            if (buffer->size() < headerEnd + 4 + length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->clear();
            // Later bytes on this connection are ignored, so each connection yields one request.
            disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
            m_requests.append(request);
            answer(socket, request);
        });
    }
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    Response response;
    if (m_handler) {
        response = m_handler(request);
    } else {
        // Routes match on the path without its query, so "/file?x=1" looks up "/file".
        const QByteArray path = request.path.left(request.path.indexOf('?') < 0 ? request.path.size()
                                                                                 : request.path.indexOf('?'));
        if (m_routes.contains(path)) {
            response = m_routes.value(path);
        } else {
            response.status = 404;
            response.body = "not found";
        }
    }
    if (response.noAnswer)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // The length is the full body's, even when the response cuts or stalls, so the client sees a
    // short body.
    if (response.sendContentLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    sendBody(socket, std::make_shared<Response>(std::move(response)), 0);
}

} // namespace norvel::test
