#include "presentation/shared/dialog_share_sink.h"

#include "presentation/shared/share_dialog.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>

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
    // Woken through a timer of this frame: a wake-up queued to the dialog itself would be dropped, since
    // its own Close button schedules the dialog's deletion before the dialog reports that it finished.
    QTimer closed;
    closed.setSingleShot(true);
    const auto wake = [&closed] { closed.start(0); };
    QObject::connect(dialog, &QDialog::finished, &closed, wake);
    QObject::connect(dialog, &QObject::destroyed, &closed, wake);
    dialog->open();
    co_await qCoro(&closed, &QTimer::timeout);
}

} // namespace norvel
