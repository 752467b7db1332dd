#pragma once

#include "core/utils/share_sink.h"

namespace norvel {

class Clipboard;
class UrlLauncher;

// The desktop share sink: a small dialog over the active window; the hand-over ends when it closes.
class DialogShareSink : public ShareSink
{
public:
    DialogShareSink(Clipboard &clipboard, UrlLauncher &launcher) : m_clipboard(clipboard), m_launcher(launcher) { }

    QCoro::Task<void> shareFiles(QStringList paths, QString mimeType, QString text,
                                 std::optional<QRect> origin) override;
    QCoro::Task<void> shareText(QString text, std::optional<QRect> origin) override;

private:
    QCoro::Task<void> show(QStringList paths, QString text);

    Clipboard &m_clipboard;
    UrlLauncher &m_launcher;
};

} // namespace norvel
