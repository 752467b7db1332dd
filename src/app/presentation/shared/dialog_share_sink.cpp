#include "presentation/shared/dialog_share_sink.h"

#include "presentation/shared/share_dialog.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QPointer>

namespace norvel {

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
    QPointer<ShareDialog> dialog
        = new ShareDialog(std::move(paths), text, m_clipboard, m_launcher, QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
}

} // namespace norvel
