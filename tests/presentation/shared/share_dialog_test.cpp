#include "presentation/shared/share_dialog.h"
#include "recording_clipboard.h"
#include "recording_url_launcher.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class ShareDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // A file share names the file and offers Open, Show in folder and Copy path; opening goes through the
    // launcher, which tells the user when no program takes the file.
    void fileShare()
    {
        RecordingClipboard clipboard;
        RecordingUrlLauncher launcher;
        ShareDialog dialog({QStringLiteral("/tmp/exports/q3_budget.pdf")}, QStringLiteral("Q3 -- Norvelo"), clipboard,
                           launcher);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("fileName"))->text(), QStringLiteral("q3_budget.pdf"));
        QCOMPARE(dialog.button(QStringLiteral("open"))->text(), QStringLiteral("Open"));
        QCOMPARE(dialog.button(QStringLiteral("showInFolder"))->text(), QStringLiteral("Show in folder"));
        QVERIFY(!dialog.button(QStringLiteral("copy")));
        dialog.button(QStringLiteral("copyPath"))->click();
        QCOMPARE(clipboard.texts, QStringList{QStringLiteral("/tmp/exports/q3_budget.pdf")});
        dialog.button(QStringLiteral("open"))->click();
        dialog.button(QStringLiteral("showInFolder"))->click();
        QCOMPARE(launcher.opened,
                 (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/exports/q3_budget.pdf")),
                              QUrl::fromLocalFile(QStringLiteral("/tmp/exports"))}));
    }

    // A text share shows the text as plain text and copies it whole.
    void textShare()
    {
        RecordingClipboard clipboard;
        const QString text = QStringLiteral("<b>Title</b>\n\nBody");
        RecordingUrlLauncher launcher;
        ShareDialog dialog({}, text, clipboard, launcher);
        QVERIFY(!dialog.button(QStringLiteral("open")));
        QCOMPARE(dialog.findChild<QPlainTextEdit *>()->toPlainText(), text);
        dialog.button(QStringLiteral("copy"))->click();
        QCOMPARE(clipboard.texts, QStringList{text});
        dialog.button(QStringLiteral("close"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(ShareDialogTest)
#include "share_dialog_test.moc"
