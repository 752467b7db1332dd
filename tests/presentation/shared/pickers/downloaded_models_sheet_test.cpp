/*
 * Checks the sheet listing downloaded speech models: its byte formatting, its state with no model
 * file, and deletion through a confirmation dialog. Each test points the app home at a fresh
 * temporary directory through NORVEL_HOME_OVERRIDE, so the model file path resolves inside it, and
 * writeModel creates a file of a chosen size there. The sheet takes its size lookup and delete
 * action from settingsCollaborators over the same container. Deleting through the sheet therefore
 * updates the shared whisper service and the download notifier that the capture screen watches.
 */
#include "config/settings_collaborators.h"
#include "config/whisper_providers.h"
#include "core/l10n/app_tr.h"
#include "core/utils/app_paths.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/pickers/downloaded_models_sheet.h"
#include "sheet_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class DownloadedModelsSheetTest : public QObject, public SheetFixture
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;

    void writeModel(qint64 bytes)
    {
        // resize extends the new empty file to the wanted length, and only that length matters to
        // the sheet.
        QFile f(WhisperService::modelFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(bytes));
    }

    // The settings tab's inputs for the sheet.
    DownloadedModelsSheet::Models models() const
    {
        const SettingsCollaborators with = settingsCollaborators(*m_c);
        // Only the size lookup and the delete action are taken from the collaborators.
        return {with.whisperModelBytes, with.deleteWhisperModel};
    }

    ThemedDialog *dialog() const { return m_window->findChild<ThemedDialog *>(); }

    QPushButton *dialogButton(const QString &text) const
    {
        for (QPushButton *b : dialog()->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        // Each test gets its own empty home; cleanup removes the directory and the variable after
        // tearing the window down.
        qputenv("NORVEL_HOME_OVERRIDE", m_home->path().toUtf8());
        QVERIFY(setUpSheetWindow());
    }

    void cleanup()
    {
        tearDownSheetWindow();
        m_home.reset();
        qunsetenv("NORVEL_HOME_OVERRIDE");
    }

    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Zero and negative sizes read as 0 MB. Below 1048576 bytes the size shows in whole KB:
        // 1023 rounds to 1 KB and 1048575 to 1024 KB. From 1048576 up it shows MB with one
        // decimal, e.g. 147951465 / 1048576 ≈ 141.097, shown as 141.1 MB.
        QTest::newRow("zero") << qint64(0) << "0 MB";
        QTest::newRow("negative") << qint64(-5) << "0 MB";
        QTest::newRow("1023") << qint64(1023) << "1 KB";
        QTest::newRow("1048575") << qint64(1048575) << "1024 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("base model") << qint64(147951465) << "141.1 MB";
    }

    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QTEST(DownloadedModelsSheet::formatBytes(bytes), "text");
    }

    void noModelFile()
    {
        DownloadedModelsSheet sheet(models());
        // The size is read asynchronously, so the test waits for isLoaded before reading the
        // texts.
        QTRY_VERIFY(sheet.isLoaded());
        QVERIFY(sheet.hintText().endsWith(QStringLiteral(" • 0 MB on device")));
        QCOMPARE(sheet.sizeText(), AppTr::t(QStringLiteral("notDownloaded")));
        QVERIFY(!sheet.deleteButton()->isEnabled());
    }

    // The deletion goes through the shared whisper service, so its state follows at once.
    void confirmedDeletion()
    {
        // 3 * 1048576 bytes is exactly 3.0 MB in the sheet's format.
        writeModel(3 * 1048576);
        WhisperService &shared = m_c->read(whisperServiceProvider);
        // isModelReady makes the shared service notice the file and move to downloaded.
        QVERIFY(runTask(shared.isModelReady()));
        QCOMPARE(shared.state(), WhisperDownloadState::downloaded);
        // The capture screen's banner watches the download status.
        WhisperDownloadNotifier &banner = m_c->read(whisperDownloadProvider);
        QTRY_COMPARE(banner.state().state, WhisperDownloadState::downloaded);

        bool done = false;
        // Wraps show in a coroutine that sets done once the sheet's task ends, which happens after
        // dismissal.
        auto task = [](QCoro::Task<void> t, bool *d) -> QCoro::Task<void> {
            co_await std::move(t);
            *d = true;
        }(DownloadedModelsSheet::show(m_window.get(), models()), &done);
        auto *sheet = m_window->findChild<DownloadedModelsSheet *>();
        QTRY_VERIFY(sheet->isLoaded());
        QCOMPARE(sheet->sizeText(), QStringLiteral("3.0 MB"));
        QVERIFY(sheet->deleteButton()->isEnabled());

        // Cancel keeps the file.
        sheet->deleteButton()->click();
        QTRY_VERIFY(dialog());
        // The confirmation message ends with the model's display name in parentheses.
        QVERIFY(dialog()->messageLabel()->text().endsWith(QStringLiteral(" (Whisper-tiny)")));
        dialogButton(AppTr::t(QStringLiteral("cancel")))->click();
        QTRY_VERIFY(!dialog());
        QVERIFY(QFile::exists(WhisperService::modelFilePath()));
        // After cancelling, no deletion is in progress.
        QVERIFY(!sheet->deletingId());

        sheet->deleteButton()->click();
        QTRY_VERIFY(dialog());
        dialogButton(AppTr::t(QStringLiteral("delete")))->click();
        // Confirming deletes the file, and deletingId clears once the delete finishes.
        QTRY_VERIFY(!QFile::exists(WhisperService::modelFilePath()));
        QTRY_VERIFY(!sheet->deletingId());
        QCOMPARE(sheet->sizeText(), AppTr::t(QStringLiteral("notDownloaded")));
        QVERIFY(sheet->hintText().endsWith(QStringLiteral(" • 0 MB on device")));
        QVERIFY(SnackBar::current(m_window.get()));
        // The snack bar reports the freed size in the same format as the size text.
        QCOMPARE(SnackBar::current(m_window.get())->text(), AppTr::t(QStringLiteral("modelDeletedFreed")) + " 3.0 MB");
        QCOMPARE(shared.state(), WhisperDownloadState::notDownloaded);
        // The banner's status returns to its default value, not only to a not-downloaded state.
        QCOMPARE(banner.state(), WhisperDownloadStatus{});
        m_window->findChild<BottomSheet *>()->dismiss();
        QTRY_VERIFY(done);
    }
};

QTEST_MAIN(DownloadedModelsSheetTest)
#include "downloaded_models_sheet_test.moc"
