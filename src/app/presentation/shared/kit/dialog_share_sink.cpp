/*
 * Hands files or text to the user through an in-app share sheet shown as a bottom sheet over the
 * front window. Both public entry points lead into show(), which drops the MIME type and origin
 * rectangle, builds a ShareSheet and finishes when BottomSheet::show finishes. A Save as action is
 * offered only for files, through the ExportSaveAs held by the sink.
 */
#include "presentation/shared/kit/dialog_share_sink.h"

#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/file_dialog_save_picker.h"
#include "presentation/shared/pickers/share_sheet.h"

#include <QApplication>

#include <stdexcept>

namespace norvel {

namespace {

// The window the share was asked from: the active one, else the first one shown.
QWidget *frontWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // Hidden and modal top-levels are skipped; null here makes show() throw
    // SharingUnavailableException.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->isModal())
            return w;
    return nullptr;
}

} // namespace

DialogShareSink::DialogShareSink(Clipboard &clipboard, UrlLauncher &launcher, std::shared_ptr<SaveFilePicker> picker)
    : m_clipboard(clipboard),
      m_launcher(launcher),
      m_picker(picker ? std::move(picker) : std::make_shared<FileDialogSavePicker>()),
      m_saveAs(*m_picker)
{ }

DialogShareSink::~DialogShareSink() = default;

QCoro::Task<void> DialogShareSink::shareFiles(QStringList paths, QString, QString text, std::optional<QRect>)
{
    co_await show(std::move(paths), std::move(text));
}

QCoro::Task<void> DialogShareSink::shareText(QString text, std::optional<QRect>)
{
    co_await show(QStringList(), std::move(text));
}

QCoro::Task<void> DialogShareSink::show(QStringList paths, QString text)
{
    QWidget *window = frontWindow();
    if (!window)
        throw SharingUnavailableException("No window to share from");
    // Any path makes this a file share, and only a file share gets the Save as helper.
    const bool file = !paths.isEmpty();
    auto *sheet = new ShareSheet(std::move(paths), text, m_clipboard, m_launcher, file ? &m_saveAs : nullptr);
    // Text sheets are capped at 70% of the window height, e.g. 560 px for an 800 px window.
    if (!file)
        sheet->setMaximumHeight(int(window->height() * 0.7));
    BottomSheetOptions options;
    options.scrollControlled = !file;
    co_await BottomSheet::show(window, sheet, options);
}

} // namespace norvel
