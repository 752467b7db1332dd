#include "answering_save_file_picker.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/dialog_share_sink.h"
#include "presentation/shared/pickers/share_sheet.h"
#include "recording_clipboard.h"
#include "recording_url_launcher.h"
#include "services/export_save_as.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class ShareSheetTest : public QObject
{
    Q_OBJECT

private slots:
    // A file share names the file and offers Open, Show in folder and Copy path; opening goes through the
    // launcher, which tells the user when no program takes the file.
    void fileShare()
    {
        RecordingClipboard clipboard;
        RecordingUrlLauncher launcher;
        ShareSheet sheet({QStringLiteral("/tmp/exports/q3_budget.pdf")}, QStringLiteral("Q3 -- Norvelo"), clipboard,
                         launcher, nullptr);
        QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("fileName"))->text(), QStringLiteral("q3_budget.pdf"));
        QCOMPARE(sheet.button(QStringLiteral("open"))->text(), QStringLiteral("Open"));
        QCOMPARE(sheet.button(QStringLiteral("showInFolder"))->text(), QStringLiteral("Show in folder"));
        QVERIFY(!sheet.button(QStringLiteral("copy")));
        QVERIFY(!sheet.button(QStringLiteral("saveAs"))); // nowhere to save to without a picker
        sheet.button(QStringLiteral("copyPath"))->click();
        QCOMPARE(clipboard.texts, QStringList{QStringLiteral("/tmp/exports/q3_budget.pdf")});
        sheet.button(QStringLiteral("open"))->click();
        sheet.button(QStringLiteral("showInFolder"))->click();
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
        ShareSheet sheet({}, text, clipboard, launcher, nullptr);
        QVERIFY(!sheet.button(QStringLiteral("open")));
        QCOMPARE(sheet.findChild<QPlainTextEdit *>()->toPlainText(), text);
        sheet.button(QStringLiteral("copy"))->click();
        QCOMPARE(clipboard.texts, QStringList{text});
    }

    // Save as copies the export where the user says, from then on acts on that copy, and starts the next
    // time in the same folder; a cancel or a failure leaves the export, the setting and no part file.
    void saveAs_data()
    {
        QTest::addColumn<QString>("answer"); // relative to the test folder; "" cancels
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved") << "mine/budget.pdf" << true;
        QTest::newRow("replaces an older copy") << "mine/old.pdf" << true;
        QTest::newRow("cancelled") << "" << false;
        QTest::newRow("folder missing") << "gone/budget.pdf" << false;
    }
    void saveAs()
    {
        QFETCH(QString, answer);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        MemorySecureStoreGuard store;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("exports")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("mine")));
        const QString exported = dir.filePath(QStringLiteral("exports/q3_budget_1700000000000.pdf"));
        writeFile(exported, QByteArrayLiteral("%PDF-1.4 budget"));
        writeFile(dir.filePath(QStringLiteral("mine/old.pdf")), QByteArrayLiteral("older"));
        AnsweringSaveFilePicker picker;
        if (!answer.isEmpty())
            picker.answer = dir.filePath(answer);
        ExportSaveAs saver(picker);
        RecordingClipboard clipboard;
        RecordingUrlLauncher launcher;
        ShareSheet sheet({exported}, QString(), clipboard, launcher, &saver);

        QSignalSpy finished(&sheet, &ShareSheet::saveFinished);
        sheet.button(QStringLiteral("saveAs"))->click();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(picker.asked.size(), 1);
        QCOMPARE(QFileInfo(picker.asked[0]).fileName(), QStringLiteral("q3_budget_1700000000000.pdf"));
        QVERIFY(sheet.button(QStringLiteral("saveAs"))->isEnabled());
        QCOMPARE(readAll(exported), QByteArrayLiteral("%PDF-1.4 budget"));
        QVERIFY(QDir(dir.filePath(QStringLiteral("mine"))).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());

        const QString target = dir.filePath(answer);
        const auto folderSetting = store.store->entries.value(PrefKeys::exportSaveFolder);
        if (saved) {
            QCOMPARE(readAll(target), QByteArrayLiteral("%PDF-1.4 budget"));
            QCOMPARE(sheet.currentFile(), target);
            QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("fileName"))->text(), QFileInfo(target).fileName());
            QCOMPARE(sheet.statusText(), QStringLiteral("Saved"));
            QCOMPARE(folderSetting, dir.filePath(QStringLiteral("mine")));
            sheet.button(QStringLiteral("open"))->click();
            QCOMPARE(launcher.opened, QList<QUrl>{QUrl::fromLocalFile(target)});
            // The next Save as starts in that folder, with the file's own name.
            sheet.button(QStringLiteral("saveAs"))->click();
            QTRY_COMPARE(finished.size(), 2);
            QCOMPARE(picker.asked.value(1), dir.filePath(QStringLiteral("mine/")) + QFileInfo(target).fileName());
        } else {
            QCOMPARE(sheet.currentFile(), exported);
            QVERIFY(folderSetting.isEmpty());
            QVERIFY(!QFileInfo::exists(target) || answer.isEmpty());
            QCOMPARE(sheet.statusText().startsWith(QStringLiteral("Could not save the file: ")), !answer.isEmpty());
        }
    }

    // The desktop sink shows the result as one of our sheets over the window, and the share ends when it
    // closes.
    void sinkShowsASheetOverTheWindow()
    {
        MemorySecureStoreGuard store;
        RecordingClipboard clipboard;
        RecordingUrlLauncher launcher;
        auto picker = std::make_shared<AnsweringSaveFilePicker>();
        DialogShareSink sink(clipboard, launcher, picker);
        QMainWindow window;
        window.resize(430, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool done = false;
        auto share = [](DialogShareSink &s, bool &flag) -> QCoro::Task<void> {
            const QStringList paths(QStringLiteral("/tmp/exports/a.pdf"));
            co_await s.shareFiles(paths, QStringLiteral("application/pdf"), QString(), std::nullopt);
            flag = true;
        }(sink, done);
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = window.findChild<BottomSheet *>()));
        auto *content = qobject_cast<ShareSheet *>(sheet->content());
        QVERIFY(content);
        QVERIFY(content->button(QStringLiteral("saveAs")));
        QVERIFY(!QApplication::activeModalWidget()); // no window of its own
        content->button(QStringLiteral("close"))->click();
        QTRY_VERIFY(done);
    }
};

QTEST_MAIN(ShareSheetTest)
#include "share_sheet_test.moc"
