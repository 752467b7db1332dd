/*
 * Tests the Word export from two sides: DocxExport's static builders are checked directly, and the
 * finished file is checked as ShareService hands it to a recording share sink. exportDocx drives
 * shareFile and reads the path back from the sink, so initTestCase must create m_service before
 * any other slot runs. schemaOrderFaults walks each built part with a stack of open elements and
 * ranks property children against schemaOrder. packageReadByRealTools checks the archive with
 * zipinfo, unzip and xmllint, then converts it to PDF with soffice and reads it back with pdfinfo
 * and pdftotext. It skips when a tool is missing.
 */
#include "coro_test.h"
#include "export_fixtures.h"
#include "external_tool.h"
#include "recording_clipboard.h"
#include "recording_share_sink.h"
#include "recording_url_launcher.h"
#include "services/docx_export.h"
#include "services/share_service.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
// The order zipinfo must list the entries in: row i is compared with entry i, so this list has to
// follow the archive's order.
const QStringList kEntries = {QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
                              QStringLiteral("word/document.xml"),   QStringLiteral("word/_rels/document.xml.rels"),
                              QStringLiteral("word/header1.xml"),    QStringLiteral("word/footer1.xml")};

// 600 lines of 100 characters, each opened and closed by a marker of its own.
QString longTranscript()
{
    QString t;
    for (int i = 0; i < 600; ++i) {
        // Each line opens with "S", the zero-padded index and "x" (i = 7 gives "S0007x "). It is
        // padded with "word " and cut to 93 characters, then closed by " E0007x", so every line is
        // 100 characters before its newline.
        QString line = QStringLiteral("S%1x ").arg(i, 4, 10, QLatin1Char('0'));
        while (line.size() < 93)
            line += QStringLiteral("word ");
        line = line.left(93) + QStringLiteral(" E%1x").arg(i, 4, 10, QLatin1Char('0'));
        t += line + QLatin1Char('\n');
    }
    // 600 lines of 101 characters give 60600, which the size check in packageReadByRealTools
    // relies on.
    return t;
}

QString collapse(const QString &s)
{
    // Runs of whitespace, including pdftotext's line and page breaks, become single spaces, so a
    // phrase wrapped across lines still matches a single-spaced search string.
    return s.simplified();
}

// The child order WordprocessingML's schema (ECMA-376 Part 1, 17.3 and 17.6) fixes for the property
// containers we write, blank-separated; names joined by "|" share a rank and may come in any order.
const QHash<QString, QString> &schemaOrder()
{
    // Built once, on the first call. Each value lists ranks separated by single blanks, which
    // rankIn splits on.
    static const QHash<QString, QString> order = {
        {QStringLiteral("rPr"),
         QStringLiteral("rStyle rFonts b bCs i iCs caps smallCaps strike dstrike outline shadow emboss imprint noProof "
                        "snapToGrid vanish webHidden color spacing w kern position sz szCs highlight u effect bdr shd "
                        "fitText vertAlign rtl cs em lang eastAsianLayout specVanish oMath rPrChange")},
        {QStringLiteral("pPr"),
         QStringLiteral("pStyle keepNext keepLines pageBreakBefore framePr widowControl numPr suppressLineNumbers pBdr "
                        "shd tabs suppressAutoHyphens kinsoku wordWrap overflowPunct topLinePunct autoSpaceDE "
                        "autoSpaceDN bidi adjustRightInd snapToGrid spacing ind contextualSpacing mirrorIndents "
                        "suppressOverlap jc textDirection textAlignment textboxTightWrap outlineLvl divId cnfStyle rPr "
                        "sectPr pPrChange")},
        {QStringLiteral("pBdr"), QStringLiteral("top left bottom right between bar")},
        {QStringLiteral("sectPr"),
         QStringLiteral("headerReference|footerReference footnotePr endnotePr type pgSz pgMar paperSrc pgBorders "
                        "lnNumType pgNumType cols formProt vAlign noEndnote titlePg textDirection bidi rtlGutter "
                        "docGrid printerSettings sectPrChange")},
    };
    return order;
}

// Returns the index of the blank-separated rank naming child, or -1 when no rank names it. In
// sectPr both headerReference and footerReference get rank 0, so they may alternate freely.
int rankIn(const QString &order, const QString &child)
{
    const QStringList ranks = order.split(QLatin1Char(' '));
    for (int i = 0; i < ranks.size(); ++i)
        if (ranks[i].split(QLatin1Char('|')).contains(child))
            return i;
    return -1;
}

// Every place of the part where a property container's children break the schema order, or where a
// paragraph's or run's properties are not its first child; empty when the part follows the schema.
QStringList schemaOrderFaults(const QByteArray &xml)
{
    const QString w = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    // Each open element records its local name, the highest rank seen so far among its children,
    // and how many children it has had.
    struct Open
    {
        QString name;
        int lastRank = -1;
        int children = 0;
    };
    QStringList faults;
    QList<Open> stack;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement()) {
            // Every start element is pushed, including those outside the main namespace, so each
            // end element pops exactly its own entry.
            stack.removeLast();
            continue;
        }
        if (!r.isStartElement())
            continue;
        // Elements of other namespaces get an empty name. No rank matches it, so such a child
        // inside a property container is reported by its qualified name.
        const QString name = r.namespaceUri() == w ? r.name().toString() : QString();
        if (!stack.isEmpty()) {
            Open &parent = stack.last();
            ++parent.children;
            if (schemaOrder().contains(parent.name)) {
                const int rank = rankIn(schemaOrder()[parent.name], name);
                if (rank < 0)
                    faults << QStringLiteral("%1 in %2").arg(r.qualifiedName().toString(), parent.name);
                else if (rank < parent.lastRank)
                    faults << QStringLiteral("%1 after a later sibling in %2, line %3")
                                  .arg(name, parent.name, QString::number(r.lineNumber()));
                // Keeping the maximum means that after ranks 5 and 3, a following 4 is still
                // flagged, because it is below 5.
                parent.lastRank = std::max(parent.lastRank, rank);
            }
            // pPr is allowed only directly in a paragraph; rPr only in a run or in paragraph
            // properties.
            if ((name == QLatin1String("pPr") && parent.name != QLatin1String("p"))
                || (name == QLatin1String("rPr") && parent.name != QLatin1String("r")
                    && parent.name != QLatin1String("pPr")))
                faults << name + QStringLiteral(" outside its paragraph or run");
            // children is counted before this check, so the first child sees 1.
            if ((parent.name == QLatin1String("p") || parent.name == QLatin1String("r"))
                && (name == QLatin1String("pPr") || name == QLatin1String("rPr")) && parent.children != 1)
                faults << name + QStringLiteral(" is not the first child, line ") + QString::number(r.lineNumber());
        }
        stack.append({name});
    }
    // A parse error stops the loop and becomes a fault, so malformed XML never passes as an empty
    // list.
    if (r.hasError())
        faults << r.errorString();
    return faults;
}
} // namespace

class DocxExportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    RecordingShareSink m_sink;
    RecordingUrlLauncher m_launcher;
    RecordingClipboard m_clipboard;
    std::unique_ptr<ShareService> m_service;

    // Clearing the recorded shares first makes index 0 this export's share. The result is the
    // first path of that share.
    QString exportDocx(const MeetingNote &note)
    {
        m_sink.shares.clear();
        // The origin rectangle passed here is what shareHandsOverTheFile expects back on the
        // share.
        runTask(m_service->shareFile(QStringLiteral("docx"), note, QRect(0, 0, 5, 5)));
        return m_sink.shares.value(0).paths.value(0);
    }

private slots:
    void initTestCase()
    {
        ShareService::Options options;
        // Exports land under the temporary directory, which lives as long as the test object.
        options.exportFolder = [this] { return m_dir.path() + QStringLiteral("/exports"); };
        m_service = std::make_unique<ShareService>(m_sink, m_launcher, m_clipboard, options);
    }

    void shareHandsOverTheFile()
    {
        const QString path = exportDocx(budgetNote());
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(m_sink.shares[0].mimeType,
                 QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
        QCOMPARE(m_sink.shares[0].text, QStringLiteral("Q3 Budget: Review & Plan! -- Norvelo"));
        QCOMPARE(m_sink.shares[0].origin, std::optional<QRect>(QRect(0, 0, 5, 5)));
    }

    void xmlEscape_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // An existing "&amp;" is escaped again, so every special character is escaped exactly
        // once, with no attempt to recognise entities already present.
        QTest::newRow("specials once") << "a & <b> \"c\" 'd' &amp;"
                                       << "a &amp; &lt;b&gt; &quot;c&quot; &apos;d&apos; &amp;amp;";
        QTest::newRow("tab lf cr kept") << "a\tb\nc\rd"
                                        << "a\tb\nc\rd";
        // Control characters other than tab, LF and CR are not allowed in XML 1.0 documents, so
        // they are dropped rather than escaped.
        QTest::newRow("controls dropped") << QStringLiteral("a\u0001b\u0008\u000B\u000C\u001Fc") << "abc";
        QTest::newRow("nul dropped") << QString(QStringLiteral("x") + QChar(0) + QStringLiteral("y")) << "xy";
        QTest::newRow("non-characters dropped") << QStringLiteral("a\uFFFEb\uFFFFc") << "abc";
        // A valid surrogate pair passes whole, while an unpaired high or low surrogate is replaced
        // by U+FFFD.
        QTest::newRow("pair kept") << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F600");
        QTest::newRow("lone high") << QString(QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b"))
                                   << QStringLiteral("a\uFFFDb");
        QTest::newRow("lone low") << QString(QChar(0xDE00)) << QStringLiteral("\uFFFD");
    }

    void xmlEscape()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(DocxExport::xmlEscape(in), out);
    }

    void bodyParagraphs()
    {
        // Leading blanks, a CRLF and blank lines in the transcript, plus a summary of whitespace
        // only, exercise trimming and empty-paragraph handling.
        const QString body = DocxExport::buildBody(budgetNote().copyWith(
            {.transcript = QStringLiteral("  first line\r\n\n\nsecond"), .summary = QStringLiteral("  \n \n")}));
        QVERIFY(body.contains(QStringLiteral(">2025-03-14 09:30  \u2022  12m 5s  \u2022  planning<")));
        QVERIFY(body.contains(QStringLiteral(">#budget  #q3<")));
        // A summary of blank lines: the heading, then straight the empty paragraph.
        QVERIFY(
            body.contains(QStringLiteral(">Summary</w:t></w:r></w:p>\n<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr>"
                                         "<w:r><w:rPr><w:color w:val=\"000000\"/><w:sz w:val=\"22\"/><w:szCs "
                                         "w:val=\"22\"/></w:rPr><w:t xml:space=\"preserve\"></w:t></w:r></w:p>")));
        // The transcript's leading blanks are gone from the first paragraph's text.
        QVERIFY(body.contains(QStringLiteral("preserve\">first line</w:t>")));
        QCOMPARE(body.count(QStringLiteral("<w:color w:val=\"4B5563\"/>")), 2);
        // Every label keeps its own fill: no highlight paints over it.
        QVERIFY(!body.contains(QStringLiteral("w:highlight")));
        for (const auto &[label, fill] : {std::pair{"Action", "B45309"},
                                          {"Decision", "1E40AF"},
                                          {"Follow-up", "7E22CE"},
                                          {"Discussion", "4B5563"},
                                          {"Other", "166534"}})
            QVERIFY2(body.contains(QStringLiteral("w:fill=\"%1\"/></w:rPr><w:t xml:space=\"preserve\"> %2 </w:t>")
                                       .arg(QLatin1String(fill), QLatin1String(label))),
                     label);

        // A note with neither transcript nor category must write nothing in the 888888 colour.
        const QString bare = DocxExport::buildBody(MeetingNote({.transcript = QString(), .category = QString()}));
        QVERIFY(!bare.contains(QStringLiteral("888888")));
    }

    // Strict readers drop properties written out of the schema's order.
    void partsFollowTheSchemaOrder()
    {
        const MeetingNote note = budgetNote().copyWith(
            {.transcript = QStringLiteral("line one\nline two"), .summary = QStringLiteral("Done.")});
        // Every part buildParts returns, built with a fixed local date, must pass the order check.
        for (const DocxExport::Part &part :
             DocxExport::buildParts(DocxExport::buildBody(note), DateTime::local(2026, 2, 3, 4, 5))) {
            const QStringList faults = schemaOrderFaults(part.xml);
            QVERIFY2(faults.isEmpty(),
                     qPrintable(part.name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
        }
    }

    // The package as real tools read it: ZIP layout, well-formed XML, and a word processor's rendering.
    void packageReadByRealTools()
    {
        // Any missing archive or XML tool skips the whole test rather than failing it.
        for (const char *tool : {"zipinfo", "unzip", "xmllint"})
            if (!toolAvailable(QLatin1String(tool)))
                QSKIP(qPrintable(
                    QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(QLatin1String(tool))));
        const QString transcript = longTranscript();
        QVERIFY(transcript.size() >= 60000);
        const QString title = QStringLiteral("Budget & Plan <draft> \"v2\"");
        const QString big = exportDocx(budgetNote().copyWith({.transcript = transcript, .title = title}));
        // The control character in this note must vanish from the converted text, leaving
        // "beforeafter".
        const QString control = exportDocx(budgetNote().copyWith({.transcript = QStringLiteral("before\u0001after")}));

        const ToolResult info = runTool(QStringLiteral("zipinfo"), {big});
        QCOMPARE(info.exitCode, 0);
        QStringList rows;
        // Only entry rows start with a permission string beginning "-"; zipinfo's header and
        // totals lines do not.
        for (const QString &l : QString::fromUtf8(info.out).split(QLatin1Char('\n')))
            if (l.startsWith(QLatin1Char('-')))
                rows << l;
        QCOMPARE(rows.size(), kEntries.size());
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY2(rows[i].startsWith(QStringLiteral("-rw-r--r--")), qPrintable(rows[i]));
            // Each entry is expected to be stored with deflate, not left uncompressed.
            QVERIFY2(rows[i].contains(QStringLiteral(" def")), qPrintable(rows[i]));
            QVERIFY2(rows[i].endsWith(QLatin1Char(' ') + kEntries[i]), qPrintable(rows[i]));
        }
        for (const QString &file : {big, control})
            for (const QString &entry : kEntries) {
                // unzip reads names as patterns: "[" would open a character class.
                QString pattern = entry;
                pattern.replace(QLatin1Char('['), QStringLiteral("\\["));
                const ToolResult part = runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), file, pattern});
                QCOMPARE(part.exitCode, 0);
                // Every part must start with the UTF-8, standalone XML declaration followed by a
                // newline.
                QVERIFY(part.out.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"));
                const ToolResult lint
                    = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, part.out);
                QVERIFY2(lint.exitCode == 0, qPrintable(entry + QStringLiteral(": ") + QString::fromUtf8(lint.err)));
            }

        if (!toolAvailable(QStringLiteral("soffice")) || !toolAvailable(QStringLiteral("pdftotext")))
            QSKIP("soffice or pdftotext is not installed (scripts/setup.sh installs libreoffice-writer-nogui)");
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fresh HOME gives soffice its own profile, away from the user's.
        env.insert(QStringLiteral("HOME"), home.path());
        const QString outDir = home.path() + QStringLiteral("/out");
        const ToolResult conv = runTool(QStringLiteral("soffice"),
                                        {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                         QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir, big, control},
                                        {}, 120000, env);
        QVERIFY2(conv.exitCode == 0, conv.err.constData());
        // soffice names each PDF after the input's base name.
        const QString bigPdf = outDir + QLatin1Char('/') + QFileInfo(big).completeBaseName() + QStringLiteral(".pdf");
        const QString controlPdf
            = outDir + QLatin1Char('/') + QFileInfo(control).completeBaseName() + QStringLiteral(".pdf");

        const QString pdfInfo = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {bigPdf}).out);
        QVERIFY2(pdfInfo.contains(QStringLiteral("(A4)")), qPrintable(pdfInfo));
        // A missing "Pages:" line yields 0, which then fails the check below instead of passing
        // silently.
        const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdfInfo).captured(1).toInt();
        QVERIFY(pages > 1);

        const QString text = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {bigPdf, QStringLiteral("-")}).out);
        const QString flat = collapse(text);
        QVERIFY(flat.contains(QStringLiteral("Norvelo")));
        QVERIFY(flat.contains(title));
        // Each page must carry its "Page n / N" footer, and N must match the page count pdfinfo
        // reports.
        for (int n = 1; n <= pages; ++n)
            QVERIFY2(flat.contains(QStringLiteral("Page %1 / %2").arg(n).arg(pages)), qPrintable(QString::number(n)));
        // Both markers of every line must appear, so no line is lost or cut at a page break.
        for (int i = 0; i < 600; ++i) {
            const QString id = QStringLiteral("%1x").arg(i, 4, 10, QLatin1Char('0'));
            QVERIFY2(flat.contains(QLatin1Char('S') + id) && flat.contains(QLatin1Char('E') + id), qPrintable(id));
        }

        const QString controlText
            = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {controlPdf, QStringLiteral("-")}).out);
        QVERIFY2(controlText.contains(QStringLiteral("beforeafter")), qPrintable(controlText));
    }
};

QTEST_MAIN(DocxExportTest)
#include "docx_export_test.moc"
