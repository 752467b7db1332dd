#pragma once

#include "core/utils/share_sink.h"
#include "services/export_save_as.h"

#include <memory>

namespace norvel {

class Clipboard;
class SaveFilePicker;
class UrlLauncher;

// The desktop share sink: a sheet of ours over the window in front; the hand-over ends when it closes.
class DialogShareSink : public ShareSink
{
public:
    // picker: where Save as asks for a place; the desktop's save dialog when none is given.
    DialogShareSink(Clipboard &clipboard, UrlLauncher &launcher, std::shared_ptr<SaveFilePicker> picker = nullptr);
    ~DialogShareSink() override;

    [[nodiscard]] QCoro::Task<void> shareFiles(QStringList paths, QString mimeType, QString text,
                                               std::optional<QRect> origin) override;
    [[nodiscard]] QCoro::Task<void> shareText(QString text, std::optional<QRect> origin) override;

private:
    [[nodiscard]] QCoro::Task<void> show(QStringList paths, QString text);

    Clipboard &m_clipboard;
    UrlLauncher &m_launcher;
    std::shared_ptr<SaveFilePicker> m_picker;
    ExportSaveAs m_saveAs;
};

} // namespace norvel
