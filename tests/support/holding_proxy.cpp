/*
 * Forwards each client connection to the upstream host over a connection of its own. When a
 * request's bytes contain the marker, the upstream's answer is buffered for the set time before it
 * is passed on. The constructor starts a worker thread and, on it, a server whose connections go
 * to accept(). The test thread only changes the rule and reads the counters, through the State
 * that both threads share.
 */
#include "holding_proxy.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>

namespace norvel::test {

struct HoldingProxy::State
{
    QString host;
    quint16 port = 0;
    // Guards marker and holdMs, which the test thread sets while connection handlers read them;
    // the two counters are atomic instead.
    mutable QMutex mutex;
    QByteArray marker;
    int holdMs = 0;
    std::atomic<int> held{0};
    std::atomic<int> released{0};

    std::pair<QByteArray, int> rule() const
    {
        QMutexLocker lock(&mutex);
        return {marker, holdMs};
    }
};

namespace {

// One client connection and its own connection to the upstream. HTTP/1.1 clients send the next request on
// a connection only once the previous answer has arrived, so what the upstream sends after a matching
// request went by is that request's answer.
struct Pipe
{
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> upstream;
    QByteArray toUpstream; // until the upstream connection is up
    QByteArray seen; // the tail of the request stream, so a marker split across reads is found
    QByteArray held; // answer bytes waiting for the hold to end
    bool holding = false;
    bool upstreamClosed = false;
};

// Closing while a hold is pending would drop the held answer, so the close waits for the hold
// timer, which calls this again.
void closeClientIfDone(const std::shared_ptr<Pipe> &p)
{
    if (p->upstreamClosed && !p->holding && p->client)
        p->client->disconnectFromHost();
}

void accept(QTcpSocket *client, const std::shared_ptr<HoldingProxy::State> &state)
{
    auto p = std::make_shared<Pipe>();
    p->client = client;
    // Parented to the client socket, so it is destroyed with it.
    auto *upstream = new QTcpSocket(client);
    p->upstream = upstream;

    QObject::connect(upstream, &QTcpSocket::connected, upstream, [p] {
        p->upstream->write(p->toUpstream);
        p->toUpstream.clear();
    });
    QObject::connect(client, &QTcpSocket::readyRead, client, [p, state] {
        const QByteArray data = p->client->readAll();
        const auto [marker, ms] = state->rule();
        if (!marker.isEmpty()) {
            p->seen += data;
            if (p->seen.contains(marker)) {
                p->seen.clear();
                ++state->held;
                p->holding = true;
                // The timer lives on the client socket, so it never fires after that socket is
                // gone.
                QTimer::singleShot(ms, p->client, [p, state] {
                    p->holding = false;
                    if (p->client)
                        p->client->write(p->held);
                    p->held.clear();
                    ++state->released;
                    closeClientIfDone(p);
                });
            } else if (p->seen.size() > marker.size()) {
                // Keeps only the last marker-length bytes. With marker "/notes?" (7 bytes), a read
                // ending in "/no" leaves those bytes in seen, and a next read starting with "tes?"
                // completes the match.
                p->seen = p->seen.right(marker.size());
            }
        }
        // Request bytes always go upstream at once, held or not; only the answer is delayed.
        if (p->upstream->state() == QAbstractSocket::ConnectedState)
            p->upstream->write(data);
        else
            p->toUpstream += data;
    });
    QObject::connect(upstream, &QTcpSocket::readyRead, upstream, [p] {
        const QByteArray data = p->upstream->readAll();
        if (p->holding)
            p->held += data;
        else if (p->client)
            p->client->write(data);
    });
    QObject::connect(upstream, &QTcpSocket::disconnected, upstream, [p] {
        p->upstreamClosed = true;
        closeClientIfDone(p);
    });
    QObject::connect(upstream, &QTcpSocket::errorOccurred, upstream, [p](QAbstractSocket::SocketError) {
        p->upstreamClosed = true;
        closeClientIfDone(p);
    });
    QObject::connect(client, &QTcpSocket::disconnected, client, [p] {
        if (p->upstream)
            p->upstream->abort();
        p->client->deleteLater();
    });
    upstream->connectToHost(state->host, state->port);
}

} // namespace

HoldingProxy::HoldingProxy(const QUrl &upstream) : m_state(std::make_shared<State>())
{
    m_state->host = upstream.host();
    m_state->port = quint16(upstream.port(80));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    const std::shared_ptr<State> state = m_state;
    QObject *context = m_context;
    quint16 port = 0;
    // BlockingQueuedConnection runs the lambda on the proxy thread and waits for it. The server is
    // therefore created there, and port is written before it is read below; if listen fails, port
    // stays 0.
    QMetaObject::invokeMethod(
        m_context,
        [context, state, &port] {
            auto *server = new QTcpServer(context);
            QObject::connect(server, &QTcpServer::newConnection, server, [server, state] {
                while (QTcpSocket *client = server->nextPendingConnection())
                    accept(client, state);
            });
            if (server->listen(QHostAddress::LocalHost))
                port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    m_port = port;
}

HoldingProxy::~HoldingProxy()
{
    QObject *context = m_context;
    // The context, with the server and sockets under it, is deleted on the thread it lives on,
    // before that thread stops.
    QMetaObject::invokeMethod(
        m_context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString HoldingProxy::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void HoldingProxy::hold(const QByteArray &marker, int ms)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->marker = marker;
    m_state->holdMs = ms;
}

int HoldingProxy::held() const
{
    return m_state->held;
}

int HoldingProxy::released() const
{
    return m_state->released;
}

} // namespace norvel::test
