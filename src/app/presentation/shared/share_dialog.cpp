/*
 * A dialog that stands in for a share sheet on the desktop. The constructor picks one of two
 * layouts depending on whether any paths were given, and adds the matching buttons through a local
 * helper, with Close always last. File actions go to the UrlLauncher and copy actions to the
 * Clipboard. Only the first path is shown, opened or revealed, while Copy path copies them all.
 */
#include "presentation/shared/share_dialog.h"

#include "core/l10n/app_tr.h"
#include "core/utils/clipboard.h"
#include "core/utils/url_launcher.h"
#include "presentation/shared/sheet_parts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

namespace norvel {

ShareDialog::ShareDialog(QStringList paths, const QString &text, Clipboard &clipboard, UrlLauncher &launcher,
                         QWidget *parent)
    : QDialog(parent), m_paths(std::move(paths)), m_text(text), m_clipboard(clipboard), m_launcher(launcher)
{
    setObjectName(QStringLiteral("shareDialog"));
    // For a text share the title is the text's first line; for example, "Meeting\nNotes" gives
    // "Meeting".
    setWindowTitle(m_paths.isEmpty() ? text.section(QLatin1Char('\n'), 0, 0) : QFileInfo(m_paths.first()).fileName());
    auto *v = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    // Captures the local row layout by reference, so it may only be called while the constructor
    // runs. It returns the button so the caller can make it the default.
    auto addButton = [&](const QString &name, const QString &key, auto slot) {
        auto *b = new QPushButton(AppTr::t(key), this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    if (!m_paths.isEmpty()) {
        auto *name = SheetParts::titleLabel(QFileInfo(m_paths.first()).fileName(), this, 1.1);
        name->setObjectName(QStringLiteral("fileName"));
        v->addWidget(name);
        auto *folder = SheetParts::plainLabel(QFileInfo(m_paths.first()).absolutePath(), this);
        folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(folder);
        if (!text.isEmpty())
            v->addWidget(SheetParts::plainLabel(text, this));
        addButton(QStringLiteral("open"), QStringLiteral("shareOpen"), &ShareDialog::openFile)->setDefault(true);
        addButton(QStringLiteral("showInFolder"), QStringLiteral("shareShowInFolder"), &ShareDialog::showInFolder);
        addButton(QStringLiteral("copyPath"), QStringLiteral("shareCopyPath"),
                  [this] { m_clipboard.setText(m_paths.join(QLatin1Char('\n'))); });
    } else {
        auto *view = new QPlainTextEdit(this);
        view->setObjectName(QStringLiteral("text"));
        view->setReadOnly(true);
        view->setPlainText(text);
        v->addWidget(view);
        addButton(QStringLiteral("copy"), QStringLiteral("copy"), [this] {
            m_clipboard.setText(m_text);
        })->setDefault(true);
    }
    // The stretch pushes Close to the right end, apart from the other buttons.
    buttons->addStretch(1);
    addButton(QStringLiteral("close"), QStringLiteral("close"), &QDialog::accept);
    v->addLayout(buttons);
}

QPushButton *ShareDialog::button(const QString &objectName) const
{
    // Looks a button up by the object name set in the constructor. It returns null for an unknown
    // name, or for a button this kind of share does not build.
    return findChild<QPushButton *>(objectName);
}

void ShareDialog::openFile()
{
    // The file goes to the desktop's default program for its type, as one argument; when there is none
    // the launcher tells the user.
    m_launcher.openLocalFile(m_paths.first());
}

void ShareDialog::showInFolder()
{
    // Passes the first file's folder path, so the folder opens rather than the file.
    m_launcher.openLocalFile(QFileInfo(m_paths.first()).absolutePath());
}

} // namespace norvel
