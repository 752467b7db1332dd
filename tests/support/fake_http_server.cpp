/*
 * A minimal HTTP/1.1 server on the loopback interface for tests. Each incoming socket gets a
 * Connection buffer. onReadyRead() appends bytes to it, tryParse() cuts complete requests out of
 * it (Content-Length or chunked bodies), and answer() looks up an exact method-and-path route,
 * else the fallback, else an empty 404. Every answer closes its connection, and the response's
 * fields shape how it is delivered: delayed, hung, paced in chunks, cut, stalled or endless.
 * Requests are logged, and connections closed while awaiting an answer are counted as abandoned.
 */
#include "fake_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace norvel::test {

struct FakeHttpServer::Connection
{
    // Bytes read from the socket that have not yet formed a complete request.
    QByteArray buffer;
    // Set while a parsed request awaits its answer. Later requests stay in the buffer meanwhile,
    // and a disconnect in this state counts as abandoned.
    bool waitingForAnswer = false;
};

HttpResponse HttpResponse::json(const QJsonObject &object, int status)
{
    return json(QJsonDocument(object), status);
}

HttpResponse HttpResponse::json(const QJsonDocument &doc, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = doc.toJson(QJsonDocument::Compact);
    return r;
}

HttpResponse HttpResponse::text(const QByteArray &body, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

// A redirect carries no body, only the Location header.
HttpResponse HttpResponse::redirect(const QByteArray &location, int status)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain";
    r.headers.append(qMakePair(QByteArray("Location"), location));
    return r;
}

namespace {
// Repeats the body for as long as the client reads, never holding more than a little unsent.
void sendEndless(QPointer<QTcpSocket> socket, std::shared_ptr<const HttpResponse> resp)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // An empty body is repeated as 4096 spaces.
    const QByteArray piece = resp->body.isEmpty() ? QByteArray(4096, ' ') : resp->body;
    // Refills until 256 KiB is queued, then checks again after 1 ms, so memory stays bounded while
    // the client reads. It stops once the socket is gone or no longer connected.
    while (socket->bytesToWrite() < 256 * 1024)
        socket->write(piece);
    QTimer::singleShot(1, socket, [socket, resp] { sendEndless(socket, resp); });
}

// Writes the body from offset on, piece by piece, and ends the connection as the response asks.
void sendBodyFrom(QPointer<QTcpSocket> socket, std::shared_ptr<const HttpResponse> resp, qint64 offset)
{
    if (!socket)
        return;
    if (resp->endless) {
        sendEndless(socket, resp);
        return;
    }
    // The last byte sent is the smallest of the body size, cutAfterBytes and stallAfterBytes; a
    // negative value disables either limit. For a 10-byte body with cutAfterBytes 4 and chunkBytes
    // 3, pieces of 3 and then 1 bytes go out chunkDelayMs apart, and then the connection closes.
    qint64 end = resp->body.size();
    if (resp->cutAfterBytes >= 0)
        end = std::min(end, resp->cutAfterBytes);
    if (resp->stallAfterBytes >= 0)
        end = std::min(end, resp->stallAfterBytes);
    const qint64 piece = resp->chunkBytes > 0 ? std::min<qint64>(resp->chunkBytes, end - offset) : end - offset;
    if (piece > 0) {
        socket->write(resp->body.constData() + offset, piece);
        offset += piece;
    }
    if (offset < end) {
        QTimer::singleShot(resp->chunkDelayMs, socket, [socket, resp, offset] { sendBodyFrom(socket, resp, offset); });
        return;
    }
    // A stall point inside the body leaves the connection open with nothing more sent. A cut point
    // or a fully sent body closes it.
    if (resp->stallAfterBytes >= 0 && resp->stallAfterBytes < resp->body.size())
        return;
    socket->disconnectFromHost();
}
} // namespace

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("fake server cannot listen: %s", qPrintable(m_server.errorString()));
}

// Each socket's signals to this object are cut first, so its disconnected handler cannot touch the
// map while it is being torn down.
FakeHttpServer::~FakeHttpServer()
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        it.key()->disconnect(this);
        delete it.value();
    }
    m_connections.clear();
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

quint16 FakeHttpServer::port() const
{
    // While the server is refusing, it is closed, so the port saved by setRefusing() is reported
    // instead, keeping baseUrl() stable.
    return m_server.isListening() ? m_server.serverPort() : m_port;
}

void FakeHttpServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    m_routes.insert(QString::fromLatin1(method) + QLatin1Char(' ') + path, std::move(handler));
}

void FakeHttpServer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

void FakeHttpServer::clearRequests()
{
    m_requests.clear();
    m_abandoned = 0;
}

void FakeHttpServer::setRefusing(bool refusing)
{
    if (refusing) {
        // The port is saved so that listening resumes on the same address. Reopening stops the
        // test fatally if that port cannot be taken again.
        m_port = m_server.serverPort();
        m_server.close();
    } else if (!m_server.isListening() && !m_server.listen(QHostAddress::LocalHost, m_port)) {
        qFatal("fake server cannot listen again: %s", qPrintable(m_server.errorString()));
    }
}

void FakeHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *c = new Connection;
        m_connections.insert(socket, c);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            Connection *conn = m_connections.take(socket);
            // Counting a disconnect that arrives before the answer lets tests see requests whose
            // client gave up.
            if (conn && conn->waitingForAnswer)
                ++m_abandoned;
            delete conn;
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket *socket)
{
    Connection *c = m_connections.value(socket);
    if (!c)
        return;
    c->buffer += socket->readAll();
    HttpRequest req;
    // With an immediate answer, send() clears waitingForAnswer inside answer(), so pipelined
    // requests are answered in turn. A delayed or hung answer keeps the flag set, and later
    // requests stay buffered until more bytes arrive after it.
    while (!c->waitingForAnswer && tryParse(*c, req)) {
        m_requests.append(req);
        c->waitingForAnswer = true;
        answer(socket, req);
        req = HttpRequest{};
    }
}

bool FakeHttpServer::tryParse(Connection &c, HttpRequest &out)
{
    const qsizetype headerEnd = c.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = c.buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // A malformed request line is treated like an incomplete one: nothing is consumed and the
    // bytes stay buffered.
    if (requestLine.size() < 2)
        return false;
    HttpRequest req;
    req.method = requestLine.at(0);
    req.target = QString::fromLatin1(requestLine.at(1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    qsizetype pos = headerEnd + 4;
    // The chunked body is complete only once the zero-size chunk and its trailing CRLF are
    // buffered. For 5, CRLF, hello, CRLF, 0, CRLF, CRLF, the body is hello.
    if (req.headers.value("transfer-encoding").toLower().contains("chunked")) {
        QByteArray body;
        for (;;) {
            const qsizetype lineEnd = c.buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            // Sizes are hexadecimal, and chunk extensions after a semicolon are ignored.
            const qsizetype size = c.buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok)
                return false;
            if (c.buffer.size() < lineEnd + 2 + size + 2)
                return false;
            body += c.buffer.mid(lineEnd + 2, size);
            pos = lineEnd + 2 + size + 2;
            if (size == 0)
                break;
        }
        req.body = body;
    } else {
        // Without a Content-Length the body is empty.
        const qsizetype length = req.headers.value("content-length", "0").toLongLong();
        if (c.buffer.size() < pos + length)
            return false;
        req.body = c.buffer.mid(pos, length);
        pos += length;
    }
    c.buffer.remove(0, pos);
    // The target is resolved against a fixed host so that path comes out percent-decoded and query
    // holds the query items.
    const QUrl url(QStringLiteral("http://127.0.0.1") + req.target);
    req.path = url.path(QUrl::FullyDecoded);
    req.query = QUrlQuery(url);
    out = req;
    return true;
}

void FakeHttpServer::answer(QTcpSocket *socket, const HttpRequest &req)
{
    // Routes match the method and the decoded path exactly, with the query ignored.
    Handler handler = m_routes.value(QString::fromLatin1(req.method) + QLatin1Char(' ') + req.path);
    if (!handler)
        handler = m_fallback;
    const HttpResponse resp = handler ? handler(req) : HttpResponse::json(QJsonObject{}, 404);
    // A hanging response is never written, so the connection keeps waiting until the client closes
    // it, and it then counts as abandoned.
    if (resp.hang)
        return;
    auto send = [this, socket, resp] {
        Connection *c = m_connections.value(socket);
        if (!c)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + " X\r\n";
        out += "Content-Type: " + resp.contentType + "\r\n";
        // Endless bodies and responses with sendContentLength off get no Content-Length, leaving
        // the close of the connection to mark the end.
        if (resp.sendContentLength && !resp.endless)
            out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
        for (const auto &[name, value] : resp.headers)
            out += name + ": " + value + "\r\n";
        out += "Connection: close\r\n\r\n";
        c->waitingForAnswer = false;
        socket->write(out);
        sendBodyFrom(socket, std::make_shared<const HttpResponse>(resp), 0);
    };
    // The delay timer has the socket as its context, so a client that disconnects first cancels
    // the send. send() also checks again that the connection is still known.
    if (resp.delayMs > 0)
        QTimer::singleShot(resp.delayMs, socket, send);
    else
        send();
}

} // namespace norvel::test
