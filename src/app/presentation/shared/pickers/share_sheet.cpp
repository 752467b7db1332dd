/*
 * Builds a share sheet for either a file or a text: the constructor picks the layout by whether
 * paths is empty and puts themed buttons in a flow layout. The file actions read m_paths.first(),
 * which saveAs may replace with the saved copy; showFile then refreshes the name and folder
 * labels. The status text and its failed flag are kept, so a theme change recolours the status
 * correctly. Close finds the surrounding bottom sheet and closes it.
 */
#include "presentation/shared/pickers/share_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clipboard.h"
#include "core/utils/unawaited.h"
#include "core/utils/url_launcher.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/flow_layout.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "services/export_save_as.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace norvel {

namespace {

// Filled for the main action, outlined for the others, in the theme's colours.
QString buttonStyle(bool primary)
{
    // Colours are read on each call, and followTheme calls it again after a theme change; a
    // disabled primary button takes the border colour.
    const EchoColors &c = colors();
    if (primary)
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; "
                              "padding: 9px 16px; font-weight: 600; }"
                              "QPushButton:disabled { background: %3; }")
            .arg(AppColors::css(AppColors::primary), AppColors::css(AppColors::white), c.border.name());
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                          "border-radius: 10px; padding: 8px 14px; font-weight: 600; }"
                          "QPushButton:hover { background: %3; }")
        .arg(c.textPrimary.name(), c.border.name(), c.surface.lighter(104).name());
}

} // namespace

ShareSheet::ShareSheet(QStringList paths, const QString &text, Clipboard &clipboard, UrlLauncher &launcher,
                       ExportSaveAs *saver, QWidget *parent)
    : QWidget(parent),
      m_paths(std::move(paths)),
      m_text(text),
      m_clipboard(clipboard),
      m_launcher(launcher),
      m_saveAs(saver)
{
    setObjectName(QStringLiteral("shareSheet"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 12, 20, 20);
    v->setSpacing(8);
    SheetParts::addDragHandle(v, this, &EchoColors::border);
    auto *buttons = new FlowLayout(nullptr, 8, 8);
    // Creates a button with a translated label, restyles it whenever the theme changes, connects
    // its click to the given slot and adds it to the flow layout.
    auto addButton = [&](const QString &name, const QString &key, bool primary, auto slot) {
        auto *b = new QPushButton(AppTr::t(key), this);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        followTheme(b, [b, primary] { b->setStyleSheet(buttonStyle(primary)); });
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    // Only a file share creates the name, folder and status labels, so in a text share they stay
    // null.
    if (!m_paths.isEmpty()) {
        m_fileName = SheetParts::titleLabel(QString(), this, 1.2);
        m_fileName->setObjectName(QStringLiteral("fileName"));
        SheetParts::setTextRole(m_fileName, &EchoColors::textPrimary);
        v->addWidget(m_fileName);
        m_folder = SheetParts::styledLabel(QString(), this, 13, QFont::Normal, &EchoColors::textTertiary);
        m_folder->setObjectName(QStringLiteral("folder"));
        m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(m_folder);
        if (!text.isEmpty())
            v->addWidget(SheetParts::styledLabel(text, this, 15, QFont::Normal, &EchoColors::textSecondary));
        m_status = SheetParts::styledLabel(QString(), this, 13, QFont::Normal, colors().textSecondary);
        m_status->setObjectName(QStringLiteral("status"));
        // Uses the stored failed flag, so an error keeps its red after a theme change.
        followTheme(m_status, [this] {
            SheetParts::setTextColor(m_status,
                                     m_statusFailed ? QColor::fromRgba(AppColors::error) : colors().textSecondary);
        });
        m_status->hide();
        v->addWidget(m_status);
        showFile();
        // With a saver, Save as is the primary button; without one, Open takes that role.
        if (m_saveAs)
            addButton(QStringLiteral("saveAs"), QStringLiteral("shareSaveAs"), true, [this] { unawaited(saveAs()); });
        addButton(QStringLiteral("open"), QStringLiteral("shareOpen"), !m_saveAs, &ShareSheet::openFile);
        addButton(QStringLiteral("showInFolder"), QStringLiteral("shareShowInFolder"), false,
                  &ShareSheet::showInFolder);
        // Copy path copies every path joined by newlines, while the other actions use only the
        // first.
        addButton(QStringLiteral("copyPath"), QStringLiteral("shareCopyPath"), false,
                  [this] { m_clipboard.setText(m_paths.join(QLatin1Char('\n'))); });
    } else {
        auto *view = new QPlainTextEdit(this);
        view->setObjectName(QStringLiteral("text"));
        view->setReadOnly(true);
        view->setPlainText(text);
        view->setFrameShape(QFrame::NoFrame);
        followTheme(view, [view] {
            const EchoColors &c = colors();
            view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                               "border-radius: 12px; padding: 8px; }")
                                    .arg(c.background.name(), c.textSecondary.name(), c.border.name()));
        });
        v->addWidget(view, 1);
        addButton(QStringLiteral("copy"), QStringLiteral("copy"), true, [this] { m_clipboard.setText(m_text); });
    }
    // Close is added last in both layouts.
    addButton(QStringLiteral("close"), QStringLiteral("close"), false, &ShareSheet::closeSheet);
    v->addSpacing(4);
    v->addLayout(buttons);
}

QPushButton *ShareSheet::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

QString ShareSheet::statusText() const
{
    // A text share has no status label and so returns an empty string.
    return m_status ? m_status->text() : QString();
}

void ShareSheet::showFile()
{
    // Needs a non-empty m_paths, which holds in the file layout, the only place this is called.
    const QFileInfo file(m_paths.first());
    m_fileName->setText(file.fileName());
    m_folder->setText(file.absolutePath());
}

void ShareSheet::showStatus(const QString &text, bool failed)
{
    m_status->setText(text);
    m_statusFailed = failed;
    SheetParts::setTextColor(m_status, failed ? QColor::fromRgba(AppColors::error) : colors().textSecondary);
    m_status->show();
}

QCoro::Task<void> ShareSheet::saveAs()
{
    QPointer<ShareSheet> self(this);
    // This button exists only when a saver was given, and only then is saveAs connected.
    QPushButton *saveButton = button(QStringLiteral("saveAs"));
    // Disabled while the save dialog runs, so a second save cannot start.
    saveButton->setEnabled(false);
    std::optional<QString> saved;
    QString failure;
    // An exception's message becomes the failure text; both outcomes continue below.
    try {
        saved = co_await m_saveAs->saveCopy(m_paths.first());
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // If the sheet was destroyed during the await, nothing is touched and saveFinished is not
    // emitted.
    if (!self)
        co_return;
    saveButton->setEnabled(true);
    // Three outcomes: a failure shows a red status; a saved path becomes the current file; no path
    // (cancelled) only re-enables the button.
    if (!failure.isEmpty()) {
        showStatus(AppTr::t(QStringLiteral("shareSaveFailed"), {{QStringLiteral("error"), failure}}), true);
    } else if (saved) {
        // From here on the buttons act on the copy the user placed.
        m_paths = QStringList(*saved);
        showFile();
        showStatus(AppTr::t(QStringLiteral("shareSaved")), false);
    }
    // Emitted after each outcome, as long as the sheet still exists.
    Q_EMIT saveFinished();
}

void ShareSheet::openFile()
{
    // The file goes to the desktop's default program for its type, as one argument; when there is none
    // the launcher tells the user.
    m_launcher.openLocalFile(m_paths.first());
}

void ShareSheet::showInFolder()
{
    // Opens the file's folder through the same launcher call that opens files.
    m_launcher.openLocalFile(QFileInfo(m_paths.first()).absolutePath());
}

void ShareSheet::closeSheet()
{
    // The same guard as in the picker: close only a sheet that exists and is not already closing.
    if (BottomSheet *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
        sheet->close();
}

} // namespace norvel
