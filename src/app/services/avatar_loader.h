#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QUrl>

#include <optional>

namespace norvel {

// The account picture: fetched over https only, at most maxBytes on the wire, at most maxPixels once
// decoded, within timeoutMs. Anything else gives no picture (the placeholder stays).
class AvatarLoader
{
public:
    struct Limits
    {
        qint64 maxBytes = 1024 * 1024;
        qint64 maxPixels = 1024 * 1024;
        int timeoutMs = 10000;
    };

    [[nodiscard]] static QCoro::Task<std::optional<QImage>> load(QUrl url, Limits limits);
    [[nodiscard]] static QCoro::Task<std::optional<QImage>> load(QUrl url) { return load(std::move(url), Limits{}); }
    // Decodes within the pixel limit; none for anything else.
    static std::optional<QImage> decode(const QByteArray &data, qint64 maxPixels);
};

} // namespace norvel
