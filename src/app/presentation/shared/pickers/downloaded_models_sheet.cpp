/*
 * Shows how much space the single on-device Whisper model takes and lets the user delete it. The
 * state is m_size, m_loaded and m_deletingId, and rebuild derives every text, visibility and icon
 * from them. The constructor starts reload, which awaits Models::sizeBytes and marks the sheet
 * loaded. confirmAndDelete asks in a themed dialog, awaits deleteModel, measures again and reports
 * the freed bytes. After each await a QPointer check stops the work if the sheet was destroyed
 * meanwhile.
 */
#include "presentation/shared/pickers/downloaded_models_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/kit/themed_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace norvel {

namespace {

const QString kWhisperLabel = QStringLiteral("Whisper-tiny");

using SheetParts::plainLabel;
using SheetParts::setTextColor;

} // namespace

// Zero or negative shows "0 MB". Below 1 MiB it shows whole KB: 512000 gives 500 KB and 1048575
// rounds to 1024 KB. Above that it shows MB to one decimal: 1572864 gives 1.5 MB.
QString DownloadedModelsSheet::formatBytes(qint64 n)
{
    if (n <= 0)
        return QStringLiteral("0 MB");
    if (n < 1048576)
        return QString::number(qRound64(double(n) / 1024.0)) + QStringLiteral(" KB");
    return QString::number(double(n) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

DownloadedModelsSheet::DownloadedModelsSheet(Models models, QWidget *parent)
    : QWidget(parent), m_models(std::move(models))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 12, 20, 20);
    v->setSpacing(10);
    SheetParts::addDragHandle(v, this, &EchoColors::border);
    v->addWidget(SheetParts::titleLabel(AppTr::t(QStringLiteral("manageDownloadedModels")), this, 1.2));
    m_hint = plainLabel(QString(), this);
    m_hint->setObjectName(QStringLiteral("hint"));
    SheetParts::setTextRole(m_hint, &EchoColors::textSecondary);
    v->addWidget(m_hint);

    // The spinner shows until the first size arrives, and the model row stays hidden until then.
    auto *loading = new BusySpinner(this);
    m_loading = loading;
    v->addWidget(m_loading, 0, Qt::AlignHCenter);

    // The whisper model's row, in a bordered card.
    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("whisperRow"));
    m_row->setAttribute(Qt::WA_StyledBackground, true);
    auto *h = new QHBoxLayout(m_row);
    h->setContentsMargins(14, 12, 10, 12);
    h->setSpacing(12);
    auto *chip = new QLabel(m_row);
    // The card border and chip icon use theme colours, applied through followTheme.
    followTheme(m_row, [this, chip] {
        m_row->setStyleSheet(
            QStringLiteral("#whisperRow { border: 1px solid %1; border-radius: 12px; }").arg(colors().border.name()));
        chip->setPixmap(AppIcons::pixmap(QStringLiteral("chip"), colors().textSecondary, 24, devicePixelRatioF()));
    });
    h->addWidget(chip, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = plainLabel(kWhisperLabel, m_row);
    QFont nf = name->font();
    nf.setBold(true);
    name->setFont(nf);
    auto *desc = plainLabel(AppTr::t(QStringLiteral("whisperModelDesc")), m_row);
    SheetParts::setTextRole(desc, &EchoColors::textSecondary);
    m_sizeLabel = plainLabel(QString(), m_row);
    m_sizeLabel->setObjectName(QStringLiteral("size"));
    texts->addWidget(name);
    texts->addWidget(desc);
    texts->addWidget(m_sizeLabel);
    h->addLayout(texts, 1);
    m_rowSpinner = new BusySpinner(m_row);
    h->addWidget(m_rowSpinner, 0, Qt::AlignVCenter);
    m_delete = new QToolButton(m_row);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_delete->setToolTip(AppTr::t(QStringLiteral("delete")));
    m_delete->setAutoRaise(true);
    m_delete->setIconSize(QSize(22, 22));
    h->addWidget(m_delete, 0, Qt::AlignVCenter);
    v->addWidget(m_row);
    // This row is the only model, so the delete always targets whisperId, and the dialog shows its
    // label.
    connect(m_delete, &QToolButton::clicked, this, [this] { unawaited(confirmAndDelete(whisperId, kWhisperLabel)); });

    auto *foot = plainLabel(AppTr::t(QStringLiteral("deleteModelsFootnote")), this);
    SheetParts::setTextRole(foot, &EchoColors::textMuted);
    v->addWidget(foot);

    // The theme-changed connection runs rebuild, so colours taken from colors() follow the theme.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &DownloadedModelsSheet::rebuild);
    // Runs before reload, so the spinner shows with the row hidden and the hint reads 0 MB until
    // the size arrives.
    rebuild();
    unawaited(reload());
}

QString DownloadedModelsSheet::hintText() const
{
    return AppTr::t(QStringLiteral("downloadedModelsHint")) + QStringLiteral(" • ") + formatBytes(m_size)
        + QLatin1Char(' ') + AppTr::t(QStringLiteral("totalOnDevice"));
}

QString DownloadedModelsSheet::sizeText() const
{
    // A size of zero reads as not downloaded rather than "0 MB".
    return m_size > 0 ? formatBytes(m_size) : AppTr::t(QStringLiteral("notDownloaded"));
}

void DownloadedModelsSheet::rebuild()
{
    const EchoColors &c = colors();
    m_hint->setText(hintText());
    m_loading->setVisible(!m_loaded);
    m_row->setVisible(m_loaded);
    // Deleting is possible only when something is on disk. A zero size shows a muted, disabled
    // trash icon.
    const bool deletable = m_size > 0;
    m_sizeLabel->setText(sizeText());
    setTextColor(m_sizeLabel, deletable ? QColor::fromRgba(AppColors::secondary) : c.textMuted);
    // While this model is being deleted, a spinner takes the place of the delete button.
    const bool deleting = m_deletingId == whisperId;
    m_rowSpinner->setVisible(deleting);
    m_delete->setVisible(!deleting);
    m_delete->setEnabled(deletable);
    m_delete->setIcon(
        AppIcons::icon(QStringLiteral("trash"), deletable ? QColor::fromRgba(AppColors::error) : c.textMuted, 22));
}

QCoro::Task<void> DownloadedModelsSheet::reload()
{
    QPointer<DownloadedModelsSheet> self(this);
    auto measuring = m_models.sizeBytes();
    const qint64 size = co_await std::move(measuring);
    if (!self)
        co_return;
    self->m_size = size;
    self->m_loaded = true;
    self->rebuild();
}

QCoro::Task<void> DownloadedModelsSheet::confirmAndDelete(QString id, QString label)
{
    QPointer<DownloadedModelsSheet> self(this);
    auto *dialog = new ThemedDialog(this);
    // The dialog is kept after closing so its answer can be read, then removed with deleteLater if
    // it still exists.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setIcon(QStringLiteral("trash"), QColor::fromRgba(AppColors::error));
    dialog->setTitle(AppTr::t(QStringLiteral("deleteModelTitle")));
    dialog->setMessage(AppTr::t(QStringLiteral("deleteModelHint")) + QStringLiteral(" (") + label + QLatin1Char(')'));
    dialog->addAction(AppTr::t(QStringLiteral("cancel")), false);
    dialog->addAction(AppTr::t(QStringLiteral("delete")), true, QColor::fromRgba(AppColors::error));
    QPointer<ThemedDialog> dialogGuard(dialog);
    const std::optional<QVariant> answer = co_await dialog->run();
    if (dialogGuard)
        dialogGuard->deleteLater();
    // Continues only on an explicit true answer. Cancel returns false, and a missing answer also
    // stops.
    if (!self || !answer || !answer->toBool())
        co_return;

    // Set before the delete is awaited, so rebuild shows the spinner for the whole deletion.
    self->m_deletingId = id;
    self->rebuild();
    auto deleting = self->m_models.deleteModel();
    const qint64 freed = co_await std::move(deleting);
    if (!self)
        co_return;
    // The size is measured again rather than reduced by freed, so the display matches what is
    // actually on disk.
    co_await self->reload();
    if (!self)
        co_return;
    self->m_deletingId.reset();
    self->rebuild();
    // The snack bar appears only when something was actually freed.
    if (freed > 0)
        SnackBar::show(self, AppTr::t(QStringLiteral("modelDeletedFreed")) + QLatin1Char(' ') + formatBytes(freed));
}

QCoro::Task<void> DownloadedModelsSheet::show(QWidget *context, Models models)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    QWidget *content = new DownloadedModelsSheet(std::move(models));
    // The closing value is ignored. The task ends when the sheet closes.
    co_await BottomSheet::show(context, content, options);
}

} // namespace norvel
