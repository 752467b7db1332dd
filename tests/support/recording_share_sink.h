/*
 * A share sink that records each file or text hand-over as a Share, and fails with failWith's
 * message when that is not empty.
 */
#pragma once

#include "core/utils/share_sink.h"

#include <QList>

#include <functional>
#include <stdexcept>

namespace norvel::test {

// Records every hand-over; fails on demand.
class RecordingShareSink : public ShareSink
{
public:
    struct Share
    {
        QStringList paths;
        QString mimeType;
        QString text;
        std::optional<QRect> origin;
        bool isText = false;
    };

    QCoro::Task<void> shareFiles(QStringList paths, QString mimeType, QString text,
                                 std::optional<QRect> origin) override
    {
        // onShare runs before the failure check, so it sees every attempt, including ones that
        // then throw; a failed hand-over adds nothing to shares.
        if (onShare)
            onShare();
        if (!failWith.isEmpty())
            throw std::runtime_error(failWith.toStdString());
        shares << Share{paths, mimeType, text, origin, false};
        co_return;
    }
    QCoro::Task<void> shareText(QString text, std::optional<QRect> origin) override
    {
        if (onShare)
            onShare();
        if (!failWith.isEmpty())
            throw std::runtime_error(failWith.toStdString());
        // A text share keeps no paths or mime type and is marked isText.
        shares << Share{{}, {}, text, origin, true};
        co_return;
    }

    QList<Share> shares;
    QString failWith;
    std::function<void()> onShare; // runs as each hand-over starts
};

} // namespace norvel::test
