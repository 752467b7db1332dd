/*
 * Writes and reads the clipboard only when the application object is a QGuiApplication; without
 * one, writing throws ClipboardUnavailableException and reading answers an empty string.
 */
#include "core/utils/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <stdexcept>

namespace norvel {

void SystemClipboard::setText(const QString &text)
{
    QClipboard *board = qobject_cast<QGuiApplication *>(qApp) ? QGuiApplication::clipboard() : nullptr;
    if (!board)
        throw ClipboardUnavailableException("No clipboard available");
    board->setText(text);
}

QString SystemClipboard::text() const
{
    QClipboard *board = qobject_cast<QGuiApplication *>(qApp) ? QGuiApplication::clipboard() : nullptr;
    return board ? board->text() : QString();
}

} // namespace norvel
