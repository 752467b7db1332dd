#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;

namespace norvel {

class Clipboard;
class UrlLauncher;

// What a desktop offers in place of a phone's share sheet: for a file, its name and the share text with
// Open (default program), Show in folder and Copy path; for a text, the text with Copy.
class ShareDialog : public QDialog
{
    Q_OBJECT
public:
    // A file share when paths is not empty, else a text share.
    ShareDialog(QStringList paths, const QString &text, Clipboard &clipboard, UrlLauncher &launcher,
                QWidget *parent = nullptr);

    QPushButton *button(const QString &objectName) const;

private:
    void openFile();
    void showInFolder();

    QStringList m_paths;
    QString m_text;
    Clipboard &m_clipboard;
    UrlLauncher &m_launcher;
};

} // namespace norvel
