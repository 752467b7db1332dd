/*
 * Runs a one-shot HTTP listener on loopback for a browser sign-in redirect. Each socket keeps its
 * bytes in a dynamic property until the header ends. The request line is then checked for GET /
 * and a matching state, and a match gets a small HTML page and a call to finish(). finish() stores
 * the query, closes the server and emits finished; wait() turns that signal, a timeout or a cancel
 * into one result, and only the first of them counts.
 */
#include "services/loopback_redirect_receiver.h"

#include "core/l10n/app_tr.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace norvel {

namespace {
// A request still without its header end past this size gets the socket aborted with no reply.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;
} // namespace

LoopbackRedirectReceiver::LoopbackRedirectReceiver(QString expectedState, QObject *parent)
    : QObject(parent), m_state(std::move(expectedState))
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackRedirectReceiver::onConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackRedirectReceiver::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void LoopbackRedirectReceiver::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // The socket deletes itself once closed, whether by a reply, an abort or the browser.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Once the result is in, connections still pending are dropped at once.
        if (m_done) {
            socket->abort();
            socket->deleteLater();
        }
    }
}

void LoopbackRedirectReceiver::onReadyRead(QTcpSocket *socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    if (buffer.size() > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", QByteArray());
    // The request line is "METHOD target VERSION"; value() gives an empty array for a missing
    // part, so a malformed line fails the GET check.
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    if (m_done) {
        socket->abort();
        return;
    }
    // The target is a path with its query, e.g. "/?state=s&code=c", so a host is prefixed to make
    // a URL that parses.
    const QUrl url(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(requestLine.value(1)));
    if (requestLine.value(0) != "GET" || url.path() != QLatin1String("/")) {
        reply(socket, 404, QString());
        return;
    }
    const QUrlQuery query(url);
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state) {
        // Not the browser we sent: someone else's redirect, never taken.
        reply(socket, 400, AppTr::t(QStringLiteral("signInBrowserFailed")));
        return;
    }
    // The right state without a code, e.g. with error=access_denied, still ends the wait, and the
    // caller reads the error from the query.
    const bool ok = query.hasQueryItem(QStringLiteral("code"));
    reply(socket, ok ? 200 : 400,
          AppTr::t(ok ? QStringLiteral("signInBrowserDone") : QStringLiteral("signInBrowserFailed")));
    finish(query);
}

void LoopbackRedirectReceiver::reply(QTcpSocket *socket, int status, const QString &text)
{
    const QByteArray body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>"
        + text.toHtmlEscaped().toUtf8() + "</p></body></html>";
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\n";
    out += "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    socket->write(out);
    socket->disconnectFromHost();
}

void LoopbackRedirectReceiver::finish(std::optional<QUrlQuery> result)
{
    if (m_done)
        return;
    m_done = true;
    m_result = std::move(result);
    m_server.close();
    Q_EMIT finished();
}

QCoro::Task<std::optional<QUrlQuery>> LoopbackRedirectReceiver::wait(int limitMs, CancelToken cancel)
{
    // The receiver can be deleted while the coroutine is suspended; the guard keeps m_result from
    // being read then.
    QPointer<LoopbackRedirectReceiver> self(this);
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [this] { finish(std::nullopt); });
    cancel.onCancel(&limit, [this] { finish(std::nullopt); });
    // A result that came before wait() was called is returned without starting the timer.
    if (!m_done) {
        limit.start(limitMs);
        co_await qCoro(this, &LoopbackRedirectReceiver::finished);
    }
    if (!self)
        co_return std::nullopt;
    co_return m_result;
}

} // namespace norvel
