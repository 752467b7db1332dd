/*
 * Fetches an account picture over https and decodes it within byte, pixel and time limits, giving
 * no image on any failure. load checks the URL, sends a GET through the shared network() manager
 * and hooks the reply: a size check on metadata and on each read aborts it when the announced
 * length or the buffered bytes pass maxBytes, and a timer aborts it after timeoutMs. After the
 * reply ends, the body goes to decode, which rejects an oversized header size before reading any
 * pixels and also caps the reader's allocation.
 */
#include "services/avatar_loader.h"

#include "core/utils/log.h"
#include "core/utils/network.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace norvel {

std::optional<QImage> AvatarLoader::decode(const QByteArray &data, qint64 maxPixels)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The header's size is checked before a single pixel is allocated.
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels)
        return std::nullopt;
    // Qt's allocation limit is in megabytes, taken here as 4 bytes per pixel plus one: the default
    // 1048576 pixels gives 4 + 1 = 5 MB, and the result is at least 1.
    reader.setAllocationLimit(int(std::max<qint64>(1, maxPixels * 4 / (1024 * 1024) + 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QCoro::Task<std::optional<QImage>> AvatarLoader::load(QUrl url, Limits limits)
{
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        co_return std::nullopt;
    QNetworkRequest request(url);
    // A redirect may never leave https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(limits.timeoutMs);
    QNetworkReply *reply = network().get(request);
    QPointer<QNetworkReply> guard(reply);
    // The hooks object owns the signal connections and the timer; resetting it right after the
    // wait disconnects them, so the check and the abort cannot touch the reply later.
    auto hooks = std::make_unique<QObject>();
    bool tooLarge = false;
    // tooLarge is captured by reference and read after the wait; the lambda runs only while the
    // hooks object lives.
    const auto check = [reply, &tooLarge, limits] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > limits.maxBytes || reply->bytesAvailable() > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, hooks.get(), check);
    QObject::connect(reply, &QNetworkReply::readyRead, hooks.get(), check);
    QTimer::singleShot(limits.timeoutMs, hooks.get(), [reply] { reply->abort(); });
    if (!reply->isFinished())
        co_await reply;
    hooks.reset();
    // A reply destroyed during the wait leaves nothing to read or delete.
    if (!guard)
        co_return std::nullopt;
    reply->deleteLater();
    if (tooLarge || reply->error() != QNetworkReply::NoError) {
        logLine(QStringLiteral("[Account] Avatar not loaded"));
        co_return std::nullopt;
    }
    co_return decode(reply->readAll(), limits.maxPixels);
}

} // namespace norvel
