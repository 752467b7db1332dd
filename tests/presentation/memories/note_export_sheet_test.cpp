/*
 * Tests the export flow that NoteExportSheet::showExportFlow runs against a ProviderContainer. In
 * that container, the share sink and clipboard are recording fakes that the test keeps, and the
 * share service writes into a temporary folder. init builds the container and a shown window with
 * a child screen before each test. cleanup drops the running flow, then the window, then the
 * container. A test starts the flow on the screen and waits for the actions sheet or language
 * sheet. It taps a row by its title and waits for m_done. It then checks what the fakes recorded
 * and the snack bar's text.
 */
#include "config/share_providers.h"
#include "core/utils/provider_container.h"
#include "coro_test.h"
#include "export_fixtures.h"
#include "presentation/memories/export_language_sheet.h"
#include "presentation/memories/note_export_sheet.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/export_option_row.h"
#include "presentation/shared/kit/snack_bar.h"
#include "recording_clipboard.h"
#include "recording_share_sink.h"
#include "recording_url_launcher.h"
#include "services/note_text_export.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
// Collects each row's title in list order, so whole row lists can be compared at once.
QStringList titles(const QList<ExportOptionRow *> &rows)
{
    QStringList out;
    for (const ExportOptionRow *r : rows)
        out << r->title();
    return out;
}

// The expected order when the note has no audio file. With a file on disk, "Share audio" is
// inserted at index 2.
const QStringList kNineRows
    = {"Export as PDF",   "Export as DOCX",     "Copy transcript",    "Copy summary", "Share summary",
       "Share full note", "Share as text file", "Export as Markdown", "Email summary"};

// A sheet that is closing still counts as a child but not as open. The function is therefore true
// only while some bottom sheet under window is not closing.
bool sheetOpen(QWidget *window)
{
    for (BottomSheet *s : window->findChildren<BottomSheet *>())
        if (!s->isClosing())
            return true;
    return false;
}
} // namespace

class NoteExportSheetTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared with the container's overrides, so the test inspects the same instances the flow
    // uses.
    std::shared_ptr<RecordingShareSink> m_sink;
    std::shared_ptr<RecordingClipboard> m_clipboard;
    std::unique_ptr<ProviderContainer> m_c;
    std::unique_ptr<QWidget> m_window;
    // Owned through its parent m_window. It sits 40 pixels down, and that offset shows up as the
    // PDF share origin.
    QWidget *m_screen = nullptr;
    bool m_done = false;
    // An optional, so that startFlow can replace an earlier flow and cleanup can drop it first.
    std::optional<QCoro::Task<void>> m_flow;

    void startFlow(const MeetingNote &note)
    {
        // Cleared before the new flow starts, so a flag left over from an earlier flow cannot
        // satisfy the next wait.
        m_done = false;
        m_flow.emplace(
            flagWhenDone(NoteExportSheet::showExportFlow(m_screen, m_c->read(shareServiceProvider), note), &m_done));
    }

    // Null while no actions sheet exists, which lets QTRY_VERIFY poll it.
    NoteExportSheet *actionsSheet() const { return m_window->findChild<NoteExportSheet *>(); }

    void tap(const QString &title)
    {
        NoteExportSheet *sheet = actionsSheet();
        QVERIFY(sheet);
        for (ExportOptionRow *r : sheet->rows())
            if (r->title() == title) {
                // A real mouse click on the matching row, which needs the window to have been
                // exposed in init.
                QTest::mouseClick(r, Qt::LeftButton);
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no row ") + title));
    }

private slots:
    void init()
    {
        m_sink = std::make_shared<RecordingShareSink>();
        m_clipboard = std::make_shared<RecordingClipboard>();
        m_c = std::make_unique<ProviderContainer>();
        // Each override returns the test's fake, so every read of these providers gets the same
        // object.
        m_c->overrideWith(shareSinkProvider, [this](ProviderContainer &) { return m_sink; });
        m_c->overrideWith(clipboardProvider, [this](ProviderContainer &) { return m_clipboard; });
        m_c->overrideWith(urlLauncherProvider,
                          [](ProviderContainer &) { return std::make_shared<RecordingUrlLauncher>(); });
        // The service reads its sink, launcher and clipboard from the container, so it receives
        // the overrides above. Its exports go to a folder inside the temporary directory.
        m_c->overrideWith(shareServiceProvider, [this](ProviderContainer &c) {
            ShareService::Options options;
            options.exportFolder = [this] { return m_dir.path() + QStringLiteral("/exports"); };
            return std::make_shared<ShareService>(c.read(shareSinkProvider), c.read(urlLauncherProvider),
                                                  c.read(clipboardProvider), options);
        });
        m_window = std::make_unique<QWidget>();
        m_window->resize(390, 800);
        m_screen = new QWidget(m_window.get());
        m_screen->setGeometry(0, 40, 390, 760);
        m_window->show();
        // Waits until the window is exposed, so that later mouse clicks reach the rows.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The flow is destroyed first, since the screen and the share service were handed to it;
        // the window and container go afterwards.
        m_flow.reset();
        m_window.reset();
        m_c.reset();
    }

    void rowsInOrder_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::newRow("no audio file") << false;
        QTest::newRow("audio file") << true;
    }

    // Without language versions the actions come at once: nine rows, ten with an audio file on disk.
    void rowsInOrder()
    {
        QFETCH(bool, audio);
        // The audio row depends on this file existing. The no-audio row deletes it, so that a file
        // left by the other row does not count.
        const QString path = m_dir.path() + QStringLiteral("/rec.m4a");
        if (audio) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        } else {
            QFile::remove(path);
        }
        // The note is copied with only its audio path changed.
        startFlow(budgetNote().copyWith({.localAudioPath = path}));
        QTRY_VERIFY(actionsSheet());
        QStringList expected = kNineRows;
        if (audio)
            expected.insert(2, QStringLiteral("Share audio"));
        QCOMPARE(titles(actionsSheet()->rows()), expected);
        QCOMPARE(actionsSheet()->rows().first()->subtitle(), QStringLiteral("Full note with summary & points"));
        // Without language versions, the flow skips the language sheet entirely.
        QVERIFY(!m_window->findChild<ExportLanguageSheet *>());
    }

    void copyRowsConfirm()
    {
        startFlow(budgetNote());
        QTRY_VERIFY(actionsSheet());
        tap(QStringLiteral("Copy summary"));
        QTRY_VERIFY(m_done);
        // Exactly one clipboard write is expected, holding the summary that NoteTextExport builds
        // for the same note.
        QCOMPARE(m_clipboard->texts, QStringList{NoteTextExport::buildClipboardSummary(budgetNote())});
        QVERIFY(SnackBar::current(m_screen));
        QCOMPARE(SnackBar::current(m_screen)->text(), QStringLiteral("Copied to clipboard"));

        // A failed copy says nothing.
        SnackBar::current(m_screen)->hide();
        // The clipboard fake is set to fail on the next copy.
        m_clipboard->fail = true;
        startFlow(budgetNote());
        // The previous actions sheet may still be closing, so the test waits for one that is not.
        QTRY_VERIFY(actionsSheet() && !BottomSheet::of(actionsSheet())->isClosing());
        tap(QStringLiteral("Copy transcript"));
        QTRY_VERIFY(m_done);
        QVERIFY(!SnackBar::current(m_screen));
    }

    // The sheet is closed before the export runs; its failure comes back with the row's prefix.
    void failureShowsPrefixedError()
    {
        bool sheetOpenAtShare = true;
        // Records, at the moment the sink is asked to share, whether any sheet was still open.
        m_sink->onShare = [&] { sheetOpenAtShare = sheetOpen(m_window.get()); };
        m_sink->failWith = QStringLiteral("no space left");
        startFlow(budgetNote());
        QTRY_VERIFY(actionsSheet());
        tap(QStringLiteral("Export as Markdown"));
        QTRY_VERIFY(m_done);
        QVERIFY(!sheetOpenAtShare);
        QVERIFY(SnackBar::current(m_screen));
        // The sink's failure text comes back after the row's "Markdown error: " prefix.
        QCOMPARE(SnackBar::current(m_screen)->text(), QStringLiteral("Markdown error: no space left"));
    }

    void pdfRowSharesAtTheScreen()
    {
        startFlow(budgetNote());
        QTRY_VERIFY(actionsSheet());
        tap(QStringLiteral("Export as PDF"));
        QTRY_VERIFY(m_done);
        QCOMPARE(m_sink->shares.size(), 1);
        QCOMPARE(m_sink->shares[0].mimeType, QStringLiteral("application/pdf"));
        // The share origin equals the screen's geometry inside the window, set in init.
        QCOMPARE(m_sink->shares[0].origin, std::optional<QRect>(QRect(0, 40, 390, 760)));
    }

    // Each file row writes its own format; together they are every format the service has.
    void fileRowsWriteTheirFormat_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("extension");
        QTest::newRow("pdf") << "Export as PDF"
                             << "pdf";
        QTest::newRow("docx") << "Export as DOCX"
                              << "docx";
        QTest::newRow("text") << "Share as text file"
                              << "txt";
        QTest::newRow("markdown") << "Export as Markdown"
                                  << "md";
    }
    void fileRowsWriteTheirFormat()
    {
        QFETCH(QString, row);
        QFETCH(QString, extension);
        startFlow(budgetNote());
        QTRY_VERIFY(actionsSheet());
        tap(row);
        QTRY_VERIFY(m_done);
        QCOMPARE(m_sink->shares.size(), 1);
        // The written file's suffix is read from the first shared path; value(0) gives an empty
        // string if none.
        QCOMPARE(QFileInfo(m_sink->shares[0].paths.value(0)).suffix(), extension);
        ShareService &share = m_c->read(shareServiceProvider);
        // The recorded MIME type must match the one the service reports for the same extension.
        QCOMPARE(m_sink->shares[0].mimeType, share.format(extension).mimeType());
        QStringList formats;
        for (const auto &f : share.formats())
            formats << f->extension();
        // The service's formats, in order, are exactly the four file rows' extensions.
        QCOMPARE(formats, (QStringList{"pdf", "docx", "txt", "md"}));
    }

    // A note with versions asks for the language first; dismissing that ends the flow.
    void languageSheet()
    {
        // A version with every structured field translated.
        NoteVariant ja;
        ja.transcript = QStringLiteral("こんにちは");
        ja.title = QStringLiteral("予算会議");
        ja.summary = QStringLiteral("要約");
        ja.points = {{QStringLiteral("action"), QStringLiteral("送る")}};
        ja.participants = {QStringLiteral("アナ")};
        ja.tags = {QStringLiteral("予算")};
        ja.category = QStringLiteral("会議");
        ja.structuredTranslated = true;
        // autoOnly holds only a transcript and the note's points, to test fallback to the note's
        // own fields.
        NoteVariant autoOnly;
        autoOnly.transcript = QStringLiteral("transcript only");
        autoOnly.points = budgetNote().points();
        const MeetingNote note
            = budgetNote().copyWith({.summary = QStringLiteral("Own summary"),
                                     .variantsByLang = OrderedMap<NoteVariant>{{"ja", ja}, {"auto", autoOnly}}});

        startFlow(note);
        QTRY_VERIFY(m_window->findChild<ExportLanguageSheet *>());
        auto *langs = m_window->findChild<ExportLanguageSheet *>();
        // Original comes first, then each version in map order. ja appears as Japanese, and auto
        // as AUTO.
        QCOMPARE(titles(langs->rows()), (QStringList{"Original", "Japanese", "AUTO"}));
        // Dismissing the language sheet finishes the flow without showing the actions sheet.
        BottomSheet::of(langs)->dismiss();
        QTRY_VERIFY(m_done);
        QVERIFY(!actionsSheet());

        startFlow(note);
        QTRY_VERIFY(m_window->findChild<ExportLanguageSheet *>());
        // Row 1 is the Japanese version.
        QTest::mouseClick(m_window->findChild<ExportLanguageSheet *>()->rows().at(1), Qt::LeftButton);
        QTRY_VERIFY(actionsSheet());
        tap(QStringLiteral("Share full note"));
        QTRY_VERIFY(m_done);
        const QString text = m_sink->shares.value(0).text;
        // The shared full note begins with the translated title on its own line.
        QVERIFY(text.startsWith(QStringLiteral("予算会議\n")));
        QVERIFY(text.contains(QStringLiteral("要約")) && text.contains(QStringLiteral("こんにちは")));

        // A transcript-only version keeps the note's own title and summary.
        const MeetingNote rendered = NoteExportSheet::renderInLanguage(note, QStringLiteral("auto"));
        QCOMPARE(rendered.transcript(), QStringLiteral("transcript only"));
        QCOMPARE(rendered.title(), note.title());
        QCOMPARE(rendered.summary(), std::optional<QString>(QStringLiteral("Own summary")));
        // The rendered category comes out as "other".
        QCOMPARE(rendered.category(), QStringLiteral("other"));
        // Asking for a language the note has no version for returns the note unchanged.
        QCOMPARE(NoteExportSheet::renderInLanguage(note, QStringLiteral("de")), note);
    }
};

QTEST_MAIN(NoteExportSheetTest)
#include "note_export_sheet_test.moc"
