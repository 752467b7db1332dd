/*
 * Asks for a save location with a QFileDialog opened window-modally and waits for it to close
 * without blocking the event loop. The suggested path gives the starting folder, the preselected
 * name and, when it has one, the default suffix. The result is the first selected file on accept,
 * and empty otherwise.
 */
#include "presentation/shared/kit/file_dialog_save_picker.h"

#include "core/l10n/app_tr.h"
#include "core/utils/resume_once.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace norvel {

QCoro::Task<std::optional<QString>> FileDialogSavePicker::pickSavePath(QString suggestedPath)
{
    const QFileInfo suggested(suggestedPath);
    QPointer<QFileDialog> dialog
        = new QFileDialog(QApplication::activeWindow(), AppTr::t(QStringLiteral("shareSaveAs")), suggested.path());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggested.fileName());
    if (!suggested.suffix().isEmpty())
        dialog->setDefaultSuffix(suggested.suffix());
    // Shared so that the finished handler can write the choice and the coroutine can still read it
    // after the dialog is gone.
    auto chosen = std::make_shared<std::optional<QString>>();
    ResumeOnce closed([dialog, chosen](ResumeOnce::Wake wake) {
        QObject::connect(dialog, &QDialog::finished, [dialog, chosen, wake](int result) {
            if (result == QDialog::Accepted && dialog && !dialog->selectedFiles().isEmpty())
                *chosen = dialog->selectedFiles().constFirst();
            wake();
        });
        // Destruction also wakes the awaiter, so the task ends even if the dialog is deleted
        // without finishing.
        QObject::connect(dialog, &QObject::destroyed, wake);
    });
    dialog->open();
    co_await closed;
    co_return *chosen;
}

} // namespace norvel
