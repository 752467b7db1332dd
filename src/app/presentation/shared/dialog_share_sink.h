#pragma once

#include "core/utils/share_sink.h"

namespace norvel {

class Clipboard;

// The desktop share sink: a small dialog over the active window; the hand-over ends when it closes.
class DialogShareSink : public ShareSink
{
public:
    explicit DialogShareSink(Clipboard &clipboard) : m_clipboard(clipboard) { }

    QCoro::Task<void> shareFiles(QStringList paths, QString mimeType, QString text,
                                 std::optional<QRect> origin) override;
    QCoro::Task<void> shareText(QString text, std::optional<QRect> origin) override;

private:
    QCoro::Task<void> show(QStringList paths, QString text);

    Clipboard &m_clipboard;
};

} // namespace norvel
