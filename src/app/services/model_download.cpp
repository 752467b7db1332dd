/*
 * Streams a model over HTTP into a ".part" file and commits it to the target name only after every
 * check passes. start() registers the target in a process-wide set, so a second download of the
 * same file is refused, and then opens the part file and sends the request. onMetaData() accepts
 * only a 200 answer, onReadyRead() writes, hashes and counts each piece, and onReplyFinished()
 * drains the rest and calls verifyAndMove(). Every path ends in finish(), which runs once: it
 * tears down the reply, releases the target, deletes the part on failure and emits finished.
 */
#include "services/model_download.h"

#include "core/utils/atomic_file.h"
#include "core/utils/deployment.h"
#include "core/utils/network.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>

#include <cstdio>
#include <unistd.h>

namespace norvel {

namespace {
// First four bytes of every ggml model file: the magic 0x67676d6c, little-endian.
const QByteArray kGgmlMagic("lmgg", 4);

// Targets that a download of this process is writing.
QSet<QString> &activeTargets()
{
    // Shared by every ModelDownload in the process; a path is present from start() until that
    // download's finish().
    static QSet<QString> targets;
    return targets;
}

QString seconds(int ms)
{
    // Three significant digits: 15000 ms gives "15 s", 1500 gives "1.5 s".
    return QString::number(ms / 1000.0, 'g', 3) + QStringLiteral(" s");
}

// What went wrong when no HTTP answer came, in words a user can act on (Qt's own texts name the address).
QString transportFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Cannot find the model server: check the internet connection");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("The model server refused the connection: try again later");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The model server closed the connection: try again later");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The connection to the model server timed out");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("No internet connection");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Could not make a secure connection to the model server");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Cannot reach the network proxy");
    default:
        return QStringLiteral("Cannot reach the model server (network error %1)").arg(static_cast<int>(error));
    }
}
} // namespace

ModelDownload::ModelDownload(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    m_timer.setSingleShot(true);
    // One timer serves both limits: the connect timeout until the response is accepted, the stall
    // timeout after it. m_responseSeen picks the message.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        abort(m_responseSeen ? QStringLiteral("Download stalled: no data for ") + seconds(m_options.stallTimeoutMs)
                             : QStringLiteral("Connection timed out after ") + seconds(m_options.connectTimeoutMs));
    });
}

ModelDownload::~ModelDownload()
{
    if (!m_finished)
        abort(QStringLiteral("Download abandoned"));
}

void ModelDownload::removeStalePart(const QString &targetPath)
{
    if (!activeTargets().contains(targetPath))
        QFile::remove(targetPath + QStringLiteral(".part"));
}

void ModelDownload::start()
{
    // Checked before m_ownsPart is set, so the refusing finish() leaves the other download's set
    // entry and part file alone.
    if (activeTargets().contains(m_options.targetPath)) {
        // Another service object of this process is fetching the same file: leave its ".part" alone.
        QTimer::singleShot(0, this, [this] { finish(QStringLiteral("The model is already being downloaded")); });
        return;
    }
    // A ".part" left by an earlier run that ended mid-transfer is useless: start over.
    QFile::remove(partPath());
    activeTargets().insert(m_options.targetPath);
    // From here on, every failure, the two below included, removes the entry and the part file in
    // finish().
    m_ownsPart = true;

    if (!Deployment::safeForSecrets(m_options.url)) {
        const QString error = QStringLiteral("Refusing to download the model from an insecure address: ")
            + m_options.url.toDisplayString();
        QTimer::singleShot(0, this, [this, error] { finish(error); });
        return;
    }
    m_file.setFileName(partPath());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString error
            = QStringLiteral("Cannot write ") + partPath() + QStringLiteral(": ") + m_file.errorString();
        QTimer::singleShot(0, this, [this, error] { finish(error); });
        return;
    }

    QNetworkRequest request(m_options.url);
    // Every hop of a redirect must be as safe as the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // The received length is compared with Content-Length, so the body must arrive as sent.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = network().get(request);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl &to) {
        if (Deployment::safeForSecrets(to))
            Q_EMIT m_reply->redirectAllowed();
        else
            abort(QStringLiteral("Refusing a redirect to an insecure address: ") + to.toDisplayString());
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ModelDownload::onMetaData);
    connect(m_reply, &QIODevice::readyRead, this, &ModelDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ModelDownload::onReplyFinished);
    m_timer.start(m_options.connectTimeoutMs);
}

void ModelDownload::abort(const QString &error)
{
    if (m_finished)
        return;
    finish(error);
}

void ModelDownload::onMetaData()
{
    if (m_finished || m_responseSeen)
        return;
    // Zero when no status came, as after a transport error, since toInt() of an invalid variant
    // gives 0.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // No HTTP answer at all: the transport error says why, once the reply has finished.
    if (status == 0)
        return;
    // A redirect's own headers do not count: `redirected` decides whether it is followed.
    if (status >= 300 && status < 400 && m_reply->hasRawHeader("Location"))
        return;
    // Any other status, e.g. 404 or 206, ends the download before a byte is written.
    if (status != 200) {
        finish(QStringLiteral("HTTP %1 from the model address").arg(status));
        return;
    }
    m_responseSeen = true;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // -1 stands for unknown and turns off the length checks in onReadyRead() and verifyAndMove().
    m_contentLength = length.isValid() ? length.toLongLong() : -1;
    m_timer.start(m_options.stallTimeoutMs);
    Q_EMIT responseStarted(m_contentLength);
}

void ModelDownload::onReadyRead()
{
    if (m_finished)
        return;
    // readyRead can come before metaDataChanged; the status is read here so that no body byte is
    // written unchecked.
    if (!m_responseSeen)
        onMetaData();
    if (m_finished || !m_responseSeen)
        return;
    const QByteArray piece = m_reply->readAll();
    if (piece.isEmpty())
        return;
    m_timer.start(m_options.stallTimeoutMs);
    // Collects the first four bytes across pieces: a 1-byte piece followed by a 10-byte one adds 1
    // byte, then 3.
    if (m_head.size() < kGgmlMagic.size()) {
        m_head += piece.left(kGgmlMagic.size() - m_head.size());
        // An error page sent with status 200 is recognised at its first bytes.
        if (m_head.size() == kGgmlMagic.size() && m_head != kGgmlMagic) {
            finish(QStringLiteral("The downloaded file is not a whisper model"));
            return;
        }
    }
    if (m_file.write(piece) != piece.size()) {
        finish(QStringLiteral("Cannot write ") + partPath() + QStringLiteral(": ") + m_file.errorString());
        return;
    }
    m_sha1.addData(piece);
    m_received += piece.size();
    // Checked after the write; the excess goes with the part file that finish() deletes.
    if (m_contentLength >= 0 && m_received > m_contentLength) {
        finish(QStringLiteral("The server sent more than the announced %1 bytes").arg(m_contentLength));
        return;
    }
    Q_EMIT pieceWritten(m_received, m_contentLength);
}

void ModelDownload::onReplyFinished()
{
    if (m_finished)
        return;
    if (!m_responseSeen)
        onMetaData();
    if (m_finished)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        // A status attribute means the server answered, e.g. HTTP 500, so Qt's text is kept;
        // otherwise the transport error is put in words a user can act on.
        const bool answered = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        finish(answered ? m_reply->errorString() : transportFailure(m_reply->error()));
        return;
    }
    if (!m_responseSeen) {
        finish(QStringLiteral("No answer from the model address"));
        return;
    }
    // Takes in body bytes still unread when finished arrived, so the length and magic checks see
    // the whole body.
    onReadyRead();
    if (m_finished)
        return;
    finish(verifyAndMove());
}

QString ModelDownload::verifyAndMove()
{
    if (m_contentLength >= 0 && m_received != m_contentLength)
        return QStringLiteral("Download incomplete: received %1 of %2 bytes").arg(m_received).arg(m_contentLength);
    // Also catches a body shorter than four bytes, an empty one included.
    if (m_head != kGgmlMagic)
        return QStringLiteral("The downloaded file is not a whisper model");
    // toHex() yields lowercase, so the expected hex is lowered to compare in either case.
    if (!m_options.expectedSha1Hex.isEmpty() && m_sha1.result().toHex() != m_options.expectedSha1Hex.toLower())
        return QStringLiteral("The downloaded model does not match its published checksum");
    try {
        AtomicFile::commit(m_file, m_options.targetPath);
    } catch (const std::exception &e) {
        return QStringLiteral("Cannot move the model into place: ") + QString::fromUtf8(e.what());
    }
    return {};
}

void ModelDownload::finish(const QString &error)
{
    if (m_finished)
        return;
    // Set first, so that a call back into abort() or finish() from a finished handler returns at
    // once.
    m_finished = true;
    m_error = error;
    m_timer.stop();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        // Cuts every connection from the reply to this object, so no slot here runs after the
        // result is fixed.
        reply->disconnect(this);
        // Not from inside the reply's own signal: Qt may still be busy reporting on it.
        QTimer::singleShot(0, reply, [reply] {
            reply->abort();
            reply->deleteLater();
        });
    }
    if (m_file.isOpen())
        m_file.close();
    // A refused duplicate never owned the part, so it neither removes the shared entry nor deletes
    // the other download's file.
    if (m_ownsPart) {
        activeTargets().remove(m_options.targetPath);
        if (!error.isEmpty())
            QFile::remove(partPath());
    }
    Q_EMIT finished(error);
}

} // namespace norvel
