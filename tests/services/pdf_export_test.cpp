/*
 * Exercises PDF export through ShareService end to end, using command-line PDF tools to read back
 * what was written. Each test builds a service over recording sink, launcher and clipboard
 * doubles, exports a note, and takes the written path from the first recorded share. The text,
 * page count, fonts and rendered ink of that file are then checked. Tests that pin the header time
 * override Clock, and cleanup resets it after every test.
 */
#include "core/utils/clock.h"
#include "coro_test.h"
#include "export_fixtures.h"
#include "external_tool.h"
#include "log_capture.h"
#include "recording_clipboard.h"
#include "recording_share_sink.h"
#include "recording_url_launcher.h"
#include "services/note_text_export.h"
#include "services/pdf_export.h"
#include "services/share_service.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
// Page 0 extracts the whole document; a positive page limits extraction to that page via -f/-l.
// The "-" argument sends the text to standard output.
QString pdfText(const QString &path, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path << QStringLiteral("-");
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), args).out);
}

int pageCount(const QString &path)
{
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {path}).out);
    // If pdfinfo prints no "Pages:" line, the capture is empty and toInt gives 0.
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
}

// Compatibility forms (Arabic presentation forms) folded, direction marks dropped, blanks collapsed.
QString normalized(const QString &text)
{
    QString t = text.normalized(QString::NormalizationForm_KC);
    t.remove(QRegularExpression(QStringLiteral("[\u200E\u200F\u202A-\u202E\u2066-\u2069]")));
    return t.simplified();
}

// Dark pixels of page 1, drawn at 50 dots per inch.
qsizetype ink(const QString &pdf)
{
    // With -singlefile, pdftoppm writes exactly prefix + ".png" for the one page asked for. A
    // pixel counts as dark when its grey value is below 200.
    const QString prefix = pdf + QStringLiteral(".page");
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
             prefix});
    const QImage page(prefix + QStringLiteral(".png"));
    qsizetype dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 200 ? 1 : 0;
    return dark;
}

// Line i repeats the letter 'a' + i % 26 width times and ends in a newline, so each line is width
// + 1 characters. For example, lines(500, 99) is 50000 characters.
QString lines(int count, int width)
{
    QString t;
    for (int i = 0; i < count; ++i)
        t += QString(width, QLatin1Char('a' + i % 26)) + QLatin1Char('\n');
    return t;
}
} // namespace

// Exports land under the temporary directory. The recording sink keeps each share, so a test reads
// the exported path and MIME type from it.
class PdfExportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    RecordingShareSink m_sink;
    RecordingUrlLauncher m_launcher;
    RecordingClipboard m_clipboard;

    // Each call makes a fresh service over the same recording doubles; the fonts list can be
    // altered to simulate missing faces.
    std::unique_ptr<ShareService> service(QList<PdfFontAsset> fonts = PdfFontCache::defaultAssets())
    {
        ShareService::Options options;
        options.exportFolder = [this] { return m_dir.path() + QStringLiteral("/exports"); };
        options.pdfFonts = std::move(fonts);
        return std::make_unique<ShareService>(m_sink, m_launcher, m_clipboard, options);
    }

    QString exportPdf(ShareService &s, const MeetingNote &note)
    {
        // Clearing first makes share 0 this export's. If nothing was shared, value(0) yields an
        // empty path rather than failing here.
        m_sink.shares.clear();
        runTask(s.shareFile(QStringLiteral("pdf"), note, QRect(1, 1, 2, 2)));
        return m_sink.shares.value(0).paths.value(0);
    }

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase skips the whole class. pdftoppm is checked only by the one test
        // that renders.
        for (const char *tool : {"pdftotext", "pdfinfo", "pdffonts"})
            if (!toolAvailable(QLatin1String(tool)))
                QSKIP("poppler-utils is not installed (scripts/setup.sh installs it)");
    }

    // Undoes the clock overrides set by some tests, so later tests see the real time.
    void cleanup() { Clock::reset(); }

    void transcriptBudget_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QStringList>("expected");
        // 49999 characters plus the newline make exactly 50000. Nothing is cut, and the trailing
        // newline does not survive as a paragraph.
        const QString exact = QString(49999, QLatin1Char('a')) + QLatin1Char('\n');
        QTest::newRow("exactly 50000, no cut") << exact << QStringList{QString(49999, QLatin1Char('a'))};
        // A single paragraph over budget is cut at 50000 and gets U+2026 appended.
        QTest::newRow("one line of 60000")
            << QString(60000, QLatin1Char('b')) << QStringList{QString(50000, QLatin1Char('b')) + QChar(0x2026)};
        // 49,900 + 1 taken; 99 left: the next paragraph is dropped whole.
        QTest::newRow("small rest dropped")
            << QString(49900, QLatin1Char('c')) + QLatin1Char('\n') + QString(200, QLatin1Char('d'))
            << QStringList{QString(49900, QLatin1Char('c'))};
        // 101 left: the next paragraph is cut to them.
        QTest::newRow("rest over 100 used")
            << QString(49898, QLatin1Char('c')) + QLatin1Char('\n') + QString(200, QLatin1Char('d'))
            << QStringList{QString(49898, QLatin1Char('c')), QString(101, QLatin1Char('d')) + QChar(0x2026)};
        // A cut that would end on the first half of a pair stops before it.
        QString emoji;
        for (int i = 0; i < 30000; ++i)
            emoji += QStringLiteral("\U0001F600");
        // 'x' takes 1 unit, leaving 49999 for the emoji, but the 49999th unit is the high half of
        // a pair. The cut therefore keeps 49998 units, or 24999 whole emoji.
        QTest::newRow("surrogate pair kept whole")
            << QLatin1Char('x') + emoji << QStringList{QLatin1Char('x') + emoji.left(49998) + QChar(0x2026)};
        // Each paragraph is trimmed, and lines that are empty or only whitespace are dropped.
        QTest::newRow("blank lines trimmed away") << QStringLiteral("  one \n\n\t\n two") << QStringList{"one", "two"};
    }

    void transcriptBudget()
    {
        QFETCH(QString, transcript);
        QFETCH(QStringList, expected);
        QCOMPARE(PdfExport::transcriptParagraphsBounded(transcript), expected);
    }

    // A4 pages; the brand header on page 1 only; every footer numbers its page out of the total.
    void pagesHeaderAndFooter()
    {
        // A fixed clock makes the header timestamp predictable.
        Clock::setOverride([] { return DateTime::local(2026, 2, 3, 4, 5).toEpochUs(); });
        LogCapture log;
        auto s = service();
        // 120 lines of 81 characters are enough to spill past page 1.
        const QString path = exportPdf(*s, budgetNote().copyWith({.transcript = lines(120, 80)}));
        // The file name is the title made lower case with punctuation turned into underscores,
        // then a 13-digit number.
        QVERIFY2(QRegularExpression(QStringLiteral("/q3_budget_review_plan_\\d{13}\\.pdf$")).match(path).hasMatch(),
                 qPrintable(path));
        QCOMPARE(m_sink.shares[0].mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(m_sink.shares[0].text, QStringLiteral("Q3 Budget: Review & Plan! -- Norvelo"));
        // The log reports the saved path and the byte size, which must match the file on disk.
        QVERIFY(log.contains(QStringLiteral("[Share] PDF saved to ") + path + QStringLiteral(" (")
                             + QString::number(QFileInfo(path).size()) + QStringLiteral(" bytes)")));

        QVERIFY(QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {path}).out)
                    .contains(QStringLiteral("Page size:       595 x 842 pts (A4)")));
        const int n = pageCount(path);
        QVERIFY(n >= 2);
        const QString first = normalized(pdfText(path, 1));
        // After normalization, page 1 begins with the brand and the overridden clock time.
        QVERIFY2(first.startsWith(QStringLiteral("Norvelo 2026-02-03 04:05")), qPrintable(first.left(80)));
        QVERIFY(first.contains(QStringLiteral("Page 1 / %1").arg(n)));
        QVERIFY(first.contains(QStringLiteral("Generated by Norvelo — Powered by QuObRiN")));
        for (const char *section : {"Q3 Budget: Review & Plan!", "2025-03-14 09:30", "12m 5s", "planning", "#budget",
                                    "#q3", "Summary", "Key Points", "Action Send the revised budget",
                                    "Other Try a shared", "Participants Ana, Ben", "Transcript"})
            QVERIFY2(first.contains(QLatin1String(section)), section);
        const QString second = normalized(pdfText(path, 2));
        QVERIFY(second.contains(QStringLiteral("Page 2 / %1").arg(n)));
        // Page 2 lacks the timestamp, so the header appears only on page 1.
        QVERIFY(!second.contains(QStringLiteral("2026-02-03 04:05")));
    }

    void emptyNoteIsOnePage()
    {
        auto s = service();
        // Even an empty note produces a page with a default title. It has no Summary heading.
        const QString path = exportPdf(*s, MeetingNote({.transcript = QString(), .category = QString()}));
        QCOMPARE(pageCount(path), 1);
        const QString text = normalized(pdfText(path));
        QVERIFY(text.contains(QStringLiteral("Meeting Note")));
        QVERIFY(text.contains(QStringLiteral("Page 1 / 1")));
        QVERIFY(!text.contains(QStringLiteral("Summary")));
    }

    void scriptsUseTheFallbackFaces()
    {
        auto s = service();
        const QString ja = QStringLiteral("会議の議事録を確認します");
        const QString zh = QStringLiteral("我们讨论了预算问题");
        const QString ko = QStringLiteral("회의에서 예산을 논의했습니다");
        const QString ar = QStringLiteral("ناقشنا الميزانية في الاجتماع");
        const QString path
            = exportPdf(*s,
                        budgetNote().copyWith({.transcript = ar,
                                               .title = ja,
                                               .summary = zh,
                                               .points = QList<MeetingPoint>{{QStringLiteral("action"), ko}}}));
        // pdffonts lists the embedded fonts; the base face plus the CJK and Arabic fallbacks must
        // all appear.
        const QString fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {path}).out);
        QVERIFY2(fonts.contains(QStringLiteral("NotoSans-Regular")), qPrintable(fonts));
        QVERIFY2(fonts.contains(QStringLiteral("NotoSansCJK")), qPrintable(fonts));
        QVERIFY2(fonts.contains(QStringLiteral("NotoSansArabic-Regular")), qPrintable(fonts));
        const QString text = normalized(pdfText(path));
        // The CJK phrases survive NFKC normalization unchanged, so they must match whole.
        for (const QString &phrase : {ja, zh, ko})
            QVERIFY2(text.contains(phrase), qPrintable(phrase));
        // Arabic comes back in presentation forms and possibly visual order, word by word.
        for (const QString &word : ar.split(QLatin1Char(' '))) {
            QString reversed = word;
            std::reverse(reversed.begin(), reversed.end());
            // Each Arabic word may come back in logical or reversed order.
            QVERIFY2(text.contains(word) || text.contains(reversed), qPrintable(word));
        }
    }

    void truncationLine_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("truncated");
        QTest::newRow("50000") << 50000 << false;
        QTest::newRow("50001") << 50001 << true;
    }

    void truncationLine()
    {
        QFETCH(int, length);
        QFETCH(bool, truncated);
        // Each line is 100 characters, so length / 100 lines reach the largest multiple of 100.
        // For 50001 that is 50000 characters plus one 'z'; for 50000 no padding is added.
        QString transcript = lines(length / 100, 99);
        transcript += QString(length - transcript.size(), QLatin1Char('z'));
        QCOMPARE(transcript.size(), length);
        auto s = service();
        const QString text = normalized(pdfText(exportPdf(*s, budgetNote().copyWith({.transcript = transcript}))));
        const QString note
            = QStringLiteral("Transcript truncated for PDF export (%1 chars total, showing first 50000). "
                             "Use DOCX export for the full transcript.")
                  .arg(length);
        // The notice, with the real total, appears only above 50000 characters.
        QCOMPARE(text.contains(note), truncated);
        // Without truncation, no other truncation wording may appear either.
        QVERIFY(!text.contains(QStringLiteral("Transcript truncated")) || truncated);
    }

    void missingFonts()
    {
        QList<PdfFontAsset> fonts = PdfFontCache::defaultAssets();
        // Entry 3 is renamed to a family the font configuration lacks. That one fallback fails and
        // three stay loaded, while the export still succeeds.
        fonts[3].families = QStringList{QStringLiteral("Norvel Absent Sans KR")};
        LogCapture log;
        auto s = service(fonts);
        const QString path = exportPdf(*s, budgetNote().copyWith({.title = QStringLiteral("회의 요약")}));
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(log.contains(
            QStringLiteral("[PDF] Failed to load fallback font Norvel Absent Sans KR: not in the font configuration")));
        QVERIFY(log.contains(QStringLiteral("[PDF] Total fallback fonts loaded: 3")));
        QVERIFY(log.contains(QStringLiteral("[PDF] Generating PDF with 3 fallback fonts")));

        // Without the base font the export fails, saying which font is missing, and nothing is shared.
        fonts[0].families = QStringList{QStringLiteral("Norvel Absent Sans")};
        // Entry 0 is the base font. Once it is absent, shareFile throws a message naming it and
        // never reaches the sink.
        auto broken = service(fonts);
        m_sink.shares.clear();
        QString error;
        try {
            runTask(broken->shareFile(QStringLiteral("pdf"), budgetNote()));
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.contains(QStringLiteral("Norvel Absent Sans")), qPrintable(error));
        QVERIFY(m_sink.shares.isEmpty());
    }

    // Colour emoji carry no outlines: they are drawn as pictures rather than vanish from the page.
    void emojiLeaveInk()
    {
        if (!toolAvailable(QStringLiteral("pdftoppm")))
            QSKIP("pdftoppm is not installed (scripts/setup.sh installs poppler-utils)");
        Clock::setOverride([] { return DateTime::local(2026, 2, 3, 4, 5).toEpochUs(); });
        auto s = service();
        const MeetingNote bare({.transcript = QString(), .title = QString(), .category = QString()});
        // The bare note, with empty transcript, title and category, gives the ink baseline for the
        // title comparison.
        const qsizetype blank = ink(exportPdf(*s, bare));
        const qsizetype titled = ink(exportPdf(*s, bare.copyWith({.title = QStringLiteral("\U0001F389\U0001F680")})));
        const qsizetype tagged = ink(exportPdf(*s, bare.copyWith({.tags = QStringList{QStringLiteral("\U0001F389")}})));
        // Comparing against an empty tag cancels whatever a tag draws apart from its text, so the
        // margin measures the emoji alone.
        const qsizetype emptyTag = ink(exportPdf(*s, bare.copyWith({.tags = QStringList{QString()}})));
        QVERIFY2(titled > blank + 100, qPrintable(QStringLiteral("%1 vs %2").arg(titled).arg(blank)));
        QVERIFY2(tagged > emptyTag + 30, qPrintable(QStringLiteral("%1 vs %2").arg(tagged).arg(emptyTag)));
    }

    // A section heading never ends a page: "Transcript" goes to the page of the transcript's first line.
    void transcriptHeadingStaysWithItsFirstLine()
    {
        auto s = service();
        QString summary;
        for (int i = 0; i < 10; ++i)
            summary += QStringLiteral("Summary line %1\n").arg(i);
        const QString first = QStringLiteral("Zebra opens the meeting");
        bool moved = false;
        int steps = 0;
        // Each step lengthens the participants by less than the heading and one line need, so some step
        // leaves room for the heading alone at the foot of page 1.
        for (int names = 51; names < 2000 && !moved; names += 10) {
            // More participants push the Transcript section further down page 1. The loop stops
            // when its heading first leaves the page.
            const MeetingNote note = MeetingNote({.transcript = first + QStringLiteral("\nMore talk"),
                                                  .summary = summary,
                                                  .participants = QStringList(names, QStringLiteral("Ana"))});
            const QString path = exportPdf(*s, note);
            const QString page1 = normalized(pdfText(path, 1));
            // While the heading is still on page 1, the transcript's first line must be there too.
            if (page1.contains(QStringLiteral("Transcript"))) {
                QVERIFY2(page1.contains(first), qPrintable(QStringLiteral("%1 names").arg(names)));
                ++steps;
                continue;
            }
            moved = true;
            // Once moved, page 2 must show the heading immediately followed by the first line.
            const QString page2 = normalized(pdfText(path, 2));
            QVERIFY(page2.contains(QStringLiteral("Transcript ") + first));
        }
        // The heading must have left page 1 before 2000 names.
        QVERIFY(moved);
        QVERIFY(steps > 5); // the heading came down to the foot of page 1 in small steps
    }
};

QTEST_MAIN(PdfExportTest)
#include "pdf_export_test.moc"
