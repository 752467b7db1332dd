/*
 * Runs one HTTP request as a coroutine through the shared network manager. A heap-held QObject
 * carries a timer and flags; the cancel hook, the size check and the timeout each set their flag
 * and abort the reply. Once the reply ends, the flags are copied out and the hooks destroyed,
 * which also drops their connections. Status and body are kept only when the body arrived whole,
 * so a cut body reads as a transport failure. formBody builds form bodies, and transportErrorText
 * turns a failed RestReply into text without the address.
 */
#include "services/rest_call.h"

#include "core/utils/network.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace norvel {

namespace {

// Errors of the connection (not of the HTTP exchange): a body that came with one is not whole.
bool bodyIncomplete(QNetworkReply::NetworkError e)
{
    // Qt's connection and proxy codes lie below ContentAccessDenied. HTTP errors such as
    // ContentNotFoundError lie above it, so their status and body are kept.
    return (e > QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied)
        || e == QNetworkReply::ProtocolFailure;
}

QString sizeText(qint64 bytes)
{
    // 1048576 gives "1 MiB"; 1500000 gives "1500000 bytes".
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MiB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

} // namespace

QCoro::Task<RestReply> RestCall::send(QNetworkRequest request, QByteArray verb, QByteArray body, CancelToken cancel,
                                      int timeoutMs, qint64 maxReplyBytes)
{
    RestReply out;
    out.maxReplyBytes = maxReplyBytes;
    // A token already fired sends nothing.
    if (cancel.isCancelled()) {
        out.cancelled = true;
        out.error = QNetworkReply::OperationCanceledError;
        co_return out;
    }
    // Every call here carries a key, a token or a sign-in code: a redirect elsewhere would resend it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply *reply = network().sendCustomRequest(request, verb, body);
    // Becomes null if the reply is destroyed while this call waits.
    QPointer<QNetworkReply> guard(reply);
    // Heap-held so the hooks and their flags are gone together once this call has ended.
    struct Hooks : QObject
    {
        QTimer timer;
        bool timedOut = false;
        bool cancelled = false;
        bool tooLarge = false;
    };
    // Every hook connection uses h as its context, so resetting hooks cuts them all and no late
    // cancel or timeout touches the reply.
    auto hooks = std::make_unique<Hooks>();
    Hooks *h = hooks.get();
    cancel.onCancel(h, [reply, h] {
        h->cancelled = true;
        reply->abort();
    });
    auto tooLarge = [reply, h, maxReplyBytes] {
        if (h->tooLarge)
            return;
        // A missing Content-Length reads as 0, leaving only the buffered bytes to check.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // With a 1 MiB cap, a header announcing 2 MiB aborts at metaDataChanged, before any body
        // is buffered.
        if (reply->bytesAvailable() > maxReplyBytes || announced > maxReplyBytes) {
            h->tooLarge = true;
            reply->abort();
        }
    };
    // A cap of 0 or less means no size check.
    if (maxReplyBytes > 0) {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, h, tooLarge);
        QObject::connect(reply, &QIODevice::readyRead, h, tooLarge);
    }
    if (timeoutMs > 0) {
        h->timer.setSingleShot(true);
        QObject::connect(&h->timer, &QTimer::timeout, h, [reply, h] {
            h->timedOut = true;
            reply->abort();
        });
        h->timer.start(timeoutMs);
    }
    // A reply that already finished emits no further finished signal to wait for.
    if (!reply->isFinished())
        co_await reply;
    h->timer.stop();
    // Copied out because resetting hooks destroys the flags.
    const bool cancelled = h->cancelled;
    const bool timedOut = h->timedOut;
    const bool large = h->tooLarge;
    hooks.reset();
    out.cancelled = cancelled;
    out.timedOut = timedOut;
    out.tooLarge = large;
    if (guard) {
        out.error = reply->error();
        const bool whole = !large && !bodyIncomplete(out.error);
        // Status 0 makes transportFailed true for a cut or oversized body.
        out.status = whole ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        if (whole && reply->isOpen())
            out.body = reply->readAll();
        // No disconnect(): an aborting reply emits finished before it tells its worker to close the
        // connection, and that last signal must still reach the worker.
        reply->deleteLater();
    }
    co_return out;
}

QByteArray RestCall::formBody(const QList<QPair<QString, QString>> &items)
{
    QByteArray out;
    for (const auto &[key, value] : items) {
        if (!out.isEmpty())
            out += '&';
        // [("a", "x y"), ("b", "1&2")] gives a=x%20y&b=1%262; an empty list gives an empty body.
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

QString RestCall::transportErrorText(const RestReply &reply)
{
    // The flags come first: an abort by cancel or timeout also leaves OperationCanceledError, and
    // the flag tells which one it was.
    if (reply.cancelled)
        return QStringLiteral("request cancelled");
    if (reply.timedOut)
        return QStringLiteral("request timed out");
    if (reply.tooLarge)
        return QStringLiteral("reply larger than ") + sizeText(reply.maxReplyBytes);
    switch (reply.error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connection closed by the server before the reply was complete");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("malformed reply");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("connection timed out");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("request cancelled");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("secure connection failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("network unavailable");
    default:
        // Only the number, never Qt's error string, which can contain the address.
        return QStringLiteral("network error ") + QString::number(static_cast<int>(reply.error));
    }
}

} // namespace norvel
