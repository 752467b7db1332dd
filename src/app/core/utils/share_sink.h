#pragma once

#include <QCoro/QCoroTask>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace norvel {

// There is nowhere to hand the files or text to (no share sink, no window).
class SharingUnavailableException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Where exported files and texts are handed to the user's other programs. The task completes when the
// hand-over has completed; what the user then did with it is not reported. A failure is thrown.
class ShareSink
{
public:
    virtual ~ShareSink() = default;

    // origin: window coordinates of the control that asked, where the platform anchors its sheet.
    [[nodiscard]] virtual QCoro::Task<void> shareFiles(QStringList paths, QString mimeType, QString text,
                                                       std::optional<QRect> origin)
        = 0;
    [[nodiscard]] virtual QCoro::Task<void> shareText(QString text, std::optional<QRect> origin) = 0;
};

} // namespace norvel
