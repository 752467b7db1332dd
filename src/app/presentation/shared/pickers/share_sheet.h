#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace norvel {

class Clipboard;
class ExportSaveAs;
class UrlLauncher;

// What a desktop offers in place of a phone's share sheet, drawn as one of our sheets. For a file: its
// name, folder and share text with Save as (a copy wherever the user wants it), Open (default program),
// Show in folder and Copy path; once saved, these act on the saved copy. For a text: the text with Copy.
class ShareSheet : public QWidget
{
    Q_OBJECT
public:
    // A file share when paths is not empty, else a text share. Without a saver there is no Save as.
    ShareSheet(QStringList paths, const QString &text, Clipboard &clipboard, UrlLauncher &launcher, ExportSaveAs *saver,
               QWidget *parent = nullptr);

    QPushButton *button(const QString &objectName) const;
    // The file that Open, Show in folder and Copy path act on.
    QString currentFile() const { return m_paths.value(0); }
    // What the last Save as did ("" before one).
    QString statusText() const;

Q_SIGNALS:
    // A Save as finished: saved, cancelled or failed.
    void saveFinished();

private:
    [[nodiscard]] QCoro::Task<void> saveAs();
    void showFile();
    void showStatus(const QString &text, bool failed);
    void openFile();
    void showInFolder();
    void closeSheet();

    QStringList m_paths;
    QString m_text;
    Clipboard &m_clipboard;
    UrlLauncher &m_launcher;
    ExportSaveAs *m_saveAs;
    QLabel *m_fileName = nullptr;
    QLabel *m_folder = nullptr;
    QLabel *m_status = nullptr;
    bool m_statusFailed = false;
};

} // namespace norvel
