/*
 * Sends a file or a byte buffer to cloud file storage as one authenticated POST. uploadFile reads
 * the whole file into memory and hands it to uploadBytes. uploadBytes checks sign-in, builds the
 * object address for the bucket and fetches an ID token. It raises FileStorageException for each
 * failure: unreadable file, no user, an address failing the secrets check, a token error, a
 * transport error or a non-2xx status.
 */
#include "services/file_storage.h"

#include "core/utils/deployment.h"
#include "core/utils/json_text.h"
#include "services/cloud_auth.h"
#include "services/cloud_backend.h"
#include "services/rest_call.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace norvel {

namespace {
// Two minutes per request, passed to RestCall.
constexpr int kTimeoutMs = 120000;
} // namespace

FileStorage::FileStorage(CloudAuth &auth, const CloudBackend &backend) : m_auth(auth), m_backend(backend)
{ }

QCoro::Task<void> FileStorage::uploadFile(QString localPath, QString storagePath, QString contentType)
{
    QFile f(localPath);
    if (!f.open(QIODevice::ReadOnly))
        throw FileStorageException(("cannot read the file: " + f.errorString()).toStdString());
    const QByteArray data = f.readAll();
    f.close();
    co_await uploadBytes(data, storagePath, contentType);
}

QCoro::Task<void> FileStorage::uploadBytes(QByteArray data, QString storagePath, QString contentType)
{
    if (!m_auth.currentUser())
        throw FileStorageException("no signed-in user");
    QString bucket = m_backend.options().storageBucket;
    // The backend options' bucket wins; only an empty one falls back to the deployment default.
    if (bucket.isEmpty())
        bucket = Deployment::get().firebaseStorageBucket;
    // Bucket and path are each percent-encoded whole, so slashes in storagePath become %2F and the
    // object name stays a single query value. Example: notes/a b.m4a becomes notes%2Fa%20b.m4a.
    const QUrl url(Deployment::get().storageBaseUrl + QStringLiteral("/b/")
                       + QString::fromLatin1(QUrl::toPercentEncoding(bucket)) + QStringLiteral("/o?name=")
                       + QString::fromLatin1(QUrl::toPercentEncoding(storagePath)),
                   QUrl::StrictMode);
    // Checked before the token is requested, so no token is fetched for an address that fails the
    // check.
    if (!Deployment::safeForSecrets(url))
        throw FileStorageException("refusing to send credentials over an insecure connection");
    QString token;
    try {
        token = co_await m_auth.idToken();
    } catch (const AuthException &e) {
        throw FileStorageException(e.what());
    }
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType.toUtf8());
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // No caller holds this token, so only the timeout can end the upload early.
    const CancelToken never;
    const QByteArray verb("POST");
    const RestReply reply = co_await RestCall::send(req, verb, data, never, kTimeoutMs);
    if (reply.transportFailed())
        throw FileStorageException(("upload failed: " + RestCall::transportErrorText(reply)).toStdString());
    if (reply.status < 200 || reply.status >= 300) {
        // Reads error.message from the service's JSON body. Missing parts yield an empty string,
        // and then only the status is reported. Example: "upload failed: HTTP 403 Permission
        // denied".
        const QString message = JsonText::parse(reply.body)
                                    .object()
                                    .value(QStringLiteral("error"))
                                    .toObject()
                                    .value(QStringLiteral("message"))
                                    .toString();
        throw FileStorageException(("upload failed: HTTP " + QString::number(reply.status)
                                    + (message.isEmpty() ? QString() : QStringLiteral(" ") + message))
                                       .toStdString());
    }
}

} // namespace norvel
