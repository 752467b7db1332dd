/*
 * Builds a .docx file from a meeting note. buildBody turns the note's fields into a string of
 * WordprocessingML paragraphs. buildParts wraps that body in six XML parts: content types, package
 * relationships, the document, its relationships, a header and a footer. buildPackage stores those
 * parts in a ZIP archive whose entry times come from the export time. The relationship ids and
 * part names must agree across contentTypes, documentRels, document and buildParts. Every piece of
 * note text passes through xmlEscape before it is placed in the markup.
 */
#include "services/docx_export.h"

#include "core/utils/zip_writer.h"
#include "services/note_text_export.h"

namespace norvel {

namespace {

// Placed at the start of every XML part.
const QString kDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
// Used by the document, header and footer, so the w: prefix resolves to the same namespace in all
// three parts.
const QString kNsW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
// The header and footer split this text into its first two letters, coloured red, and the
// remainder.
const QString kBrand = QStringLiteral("Norvelo");

// Builds one paragraph containing one run. fontSize is in half-points and is written to both w:sz
// and w:szCs, so the default 22 gives 11 pt. color is hex RGB with no '#'. When text is empty, the
// result is a blank paragraph that buildBody uses as a spacer.
QString para(const QString &text, bool bold = false, int fontSize = 22, const QString &color = QStringLiteral("000000"))
{
    const QString sz = QString::number(fontSize);
    return QStringLiteral("<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr><w:r><w:rPr>")
        + (bold ? QStringLiteral("<w:b/>") : QString()) + QStringLiteral("<w:color w:val=\"") + color
        + QStringLiteral("\"/><w:sz w:val=\"") + sz + QStringLiteral("\"/><w:szCs w:val=\"") + sz
        + QStringLiteral("\"/></w:rPr><w:t xml:space=\"preserve\">") + DocxExport::xmlEscape(text)
        + QStringLiteral("</w:t></w:r></w:p>");
}

// An empty paragraph whose bottom border draws a horizontal line across the page.
QString rule()
{
    return QStringLiteral("<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"1\" "
                          "w:color=\"D1D5DB\"/></w:pBdr><w:spacing w:after=\"200\"/></w:pPr></w:p>");
}

// Both members point to string literals, so they stay valid after labelFor returns.
struct Label
{
    const char *text;
    const char *fill;
};

// The match is exact and case-sensitive. Any unlisted type, including an empty one, falls back to
// "Other".
Label labelFor(const QString &type)
{
    if (type == QLatin1String("action"))
        return {"Action", "B45309"};
    if (type == QLatin1String("decision"))
        return {"Decision", "1E40AF"};
    if (type == QLatin1String("followup"))
        return {"Follow-up", "7E22CE"};
    if (type == QLatin1String("discussion"))
        return {"Discussion", "4B5563"};
    return {"Other", "166534"};
}

// No w:highlight on the label: word processors paint a highlight over the shading, which would hide
// the type's colour behind one dark blue.
QString paraWithLabel(const MeetingPoint &point)
{
    // The label run is bold white text on the type's fill colour, padded with one space on each
    // side. The point text follows in its own smaller run, after two spaces.
    const Label l = labelFor(point.type);
    return QStringLiteral("<w:p><w:pPr><w:spacing w:after=\"80\"/></w:pPr>"
                          "<w:r><w:rPr><w:b/><w:color w:val=\"FFFFFF\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/>"
                          "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"")
        + QLatin1String(l.fill) + QStringLiteral("\"/></w:rPr><w:t xml:space=\"preserve\"> ")
        + DocxExport::xmlEscape(QLatin1String(l.text))
        + QStringLiteral(" </w:t></w:r><w:r><w:rPr><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr>"
                         "<w:t xml:space=\"preserve\">  ")
        + DocxExport::xmlEscape(point.text) + QStringLiteral("</w:t></w:r></w:p>");
}

// Size 32 half-points gives a 16 pt bold section title.
void heading(QString &body, const QString &text)
{
    body += para(text, true, 32, QStringLiteral("1A1A1A")) + QLatin1Char('\n');
}

// inner is inserted as raw markup (w:t, w:tab or fldChar), so callers must escape any text inside
// it themselves.
QString footerRun(int size, const char *color, const QString &inner)
{
    const QString sz = QString::number(size);
    return QStringLiteral("    <w:r><w:rPr><w:color w:val=\"") + QLatin1String(color)
        + QStringLiteral("\"/><w:sz w:val=\"") + sz + QStringLiteral("\"/><w:szCs w:val=\"") + sz
        + QStringLiteral("\"/></w:rPr>") + inner + QStringLiteral("</w:r>\n");
}

// Keeps leading and trailing spaces, which footer pieces such as " / " depend on.
QString preserved(const QString &text)
{
    return QStringLiteral("<w:t xml:space=\"preserve\">") + DocxExport::xmlEscape(text) + QStringLiteral("</w:t>");
}

// The maker's logo word, one run per letter: capitals in red, the rest grey.
QString logoRuns()
{
    QString out;
    // Each character gets its own run so that isUpper can choose the colour letter by letter.
    for (const QChar c : QStringLiteral("QuObRiN"))
        out += footerRun(17, c.isUpper() ? "DC2626" : "9CA3AF",
                         QStringLiteral("<w:t>") + DocxExport::xmlEscape(QString(c)) + QStringLiteral("</w:t>"));
    return out;
}

QString contentTypes()
{
    return kDecl
        + QStringLiteral(
               "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
               "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
               "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
               "  <Override PartName=\"/word/document.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
               "  <Override PartName=\"/word/header1.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>\n"
               "  <Override PartName=\"/word/footer1.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>\n"
               "</Types>\n");
}

// The package's root relationship, which tells a reader where the main document part is.
QString packageRels()
{
    return kDecl
        + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
                         "  <Relationship Id=\"rId1\" "
                         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                         "Target=\"word/document.xml\"/>\n"
                         "</Relationships>\n");
}

// rId2 and rId3 must match the headerReference and footerReference ids in document(). The targets
// are relative to word/.
QString documentRels()
{
    return kDecl
        + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
                         "  <Relationship Id=\"rId2\" "
                         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
                         "Target=\"header1.xml\"/>\n"
                         "  <Relationship Id=\"rId3\" "
                         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
                         "Target=\"footer1.xml\"/>\n"
                         "</Relationships>\n");
}

// body is inserted unescaped, so it must already be valid WordprocessingML. sectPr comes last
// inside w:body and attaches the header and footer to the section.
QString document(const QString &body)
{
    return kDecl
        + QStringLiteral("<w:document xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\" "
                         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                         "xmlns:w=\"")
        + kNsW + QStringLiteral("\">\n  <w:body>\n") + body
        + QStringLiteral("    <w:sectPr>\n"
                         "      <w:headerReference w:type=\"default\" r:id=\"rId2\"/>\n"
                         "      <w:footerReference w:type=\"default\" r:id=\"rId3\"/>\n"
                         "      <w:pgSz w:w=\"11906\" w:h=\"16838\"/>\n"
                         "      <w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
                         "w:header=\"720\" w:footer=\"720\"/>\n"
                         "    </w:sectPr>\n"
                         "  </w:body>\n"
                         "</w:document>\n");
}

// The brand runs come first; the date follows a w:tab, and the right-aligned tab stop pushes it to
// the right edge, above the red bottom border.
QString header(const QString &date)
{
    return kDecl + QStringLiteral("<w:hdr xmlns:w=\"") + kNsW
        + QStringLiteral(
               "\">\n"
               "  <w:p>\n"
               "    <w:pPr>\n"
               "      <w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"DC2626\"/></w:pBdr>\n"
               "      <w:tabs><w:tab w:val=\"right\" w:pos=\"9026\"/></w:tabs>\n"
               "    </w:pPr>\n"
               "    <w:r><w:rPr><w:b/><w:color w:val=\"DC2626\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr><w:t>")
        + DocxExport::xmlEscape(kBrand.left(2))
        + QStringLiteral("</w:t></w:r>\n"
                         "    <w:r><w:rPr><w:b/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr><w:t>")
        + DocxExport::xmlEscape(kBrand.mid(2))
        + QStringLiteral("</w:t></w:r>\n"
                         "    <w:r><w:rPr><w:color w:val=\"9CA3AF\"/><w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/></w:rPr>"
                         "<w:tab/><w:t xml:space=\"preserve\">")
        + DocxExport::xmlEscape(date)
        + QStringLiteral("</w:t></w:r>\n"
                         "  </w:p>\n"
                         "</w:hdr>\n");
}

// PAGE and NUMPAGES are fields, each built from a begin fldChar, an instrText and an end fldChar
// in separate runs. The word processor fills in the numbers when it lays out the pages, so nothing
// is counted here.
QString footer()
{
    QString runs;
    runs += footerRun(14, "9CA3AF", preserved(QStringLiteral("Generated by ")));
    runs += footerRun(14, "DC2626",
                      QStringLiteral("<w:t>") + DocxExport::xmlEscape(kBrand.left(2)) + QStringLiteral("</w:t>"));
    runs += footerRun(14, "9CA3AF", preserved(kBrand.mid(2) + QStringLiteral("  \u2014  Powered by ")));
    runs += logoRuns();
    runs += footerRun(14, "9CA3AF", QStringLiteral("<w:tab/>") + preserved(QStringLiteral("Page ")));
    runs += footerRun(14, "9CA3AF", QStringLiteral("<w:fldChar w:fldCharType=\"begin\"/>"));
    runs += footerRun(14, "9CA3AF", QStringLiteral("<w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"));
    runs += footerRun(14, "9CA3AF", QStringLiteral("<w:fldChar w:fldCharType=\"end\"/>"));
    runs += footerRun(14, "9CA3AF", preserved(QStringLiteral(" / ")));
    runs += footerRun(14, "9CA3AF", QStringLiteral("<w:fldChar w:fldCharType=\"begin\"/>"));
    runs += footerRun(14, "9CA3AF", QStringLiteral("<w:instrText xml:space=\"preserve\"> NUMPAGES </w:instrText>"));
    runs += footerRun(14, "9CA3AF", QStringLiteral("<w:fldChar w:fldCharType=\"end\"/>"));
    return kDecl + QStringLiteral("<w:ftr xmlns:w=\"") + kNsW
        + QStringLiteral(
               "\">\n"
               "  <w:p>\n"
               "    <w:pPr>\n"
               "      <w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"E5E7EB\"/></w:pBdr>\n"
               "      <w:tabs><w:tab w:val=\"right\" w:pos=\"9026\"/></w:tabs>\n"
               "    </w:pPr>\n")
        + runs
        + QStringLiteral("  </w:p>\n"
                         "</w:ftr>\n");
}

} // namespace

// Walks the string one UTF-16 unit at a time. For example, "a<b" followed by U+0001 becomes
// "a&lt;b", because the control character is dropped. The reserve allows about one eighth extra
// for entity expansion.
QString DocxExport::xmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            // A valid pair is copied as-is and the index skips past its low half. A high surrogate
            // at the end or before a non-low unit becomes U+FFFD.
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            } else {
                out += QChar(0xFFFD);
            }
            continue;
        }
        // Reached only by a low surrogate with no high surrogate before it, since a valid pair was
        // already consumed above.
        if (c.isLowSurrogate()) {
            out += QChar(0xFFFD);
            continue;
        }
        switch (u) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
                break; // not a character XML 1.0 can carry
            out += c;
        }
    }
    return out;
}

// Sections appear in a fixed order: title, meta line, tags, rule, summary, key points,
// participants, and then the transcript. Each optional section is skipped when its field is empty
// and is followed by a blank paragraph.
QString DocxExport::buildBody(const MeetingNote &note)
{
    QString body;
    body += para(NoteTextExport::displayTitle(note), true, 44, QStringLiteral("1A1A1A")) + QLatin1Char('\n');

    // Recording date, duration and category are joined with bullets. The line is omitted entirely
    // when all three are missing.
    QStringList meta;
    if (note.recordedAt())
        meta << NoteTextExport::localDateText(*note.recordedAt());
    if (const auto d = NoteTextExport::durationText(note))
        meta << *d;
    if (!note.category().isEmpty())
        meta << note.category();
    if (!meta.isEmpty())
        body += para(meta.join(QStringLiteral("  \u2022  ")), false, 20, QStringLiteral("888888")) + QLatin1Char('\n');

    if (!note.tags().isEmpty()) {
        QStringList tags;
        for (const QString &t : note.tags())
            tags << QLatin1Char('#') + t;
        body += para(tags.join(QStringLiteral("  ")), false, 20, QStringLiteral("666666")) + QLatin1Char('\n');
    }
    body += rule() + QLatin1Char('\n');

    if (note.summary()) {
        heading(body, QStringLiteral("Summary"));
        // Each line becomes its own paragraph; lines that are blank after trimming are dropped.
        for (const QString &l : note.summary()->split(QLatin1Char('\n'))) {
            const QString t = l.trimmed();
            if (!t.isEmpty())
                body += para(t, false, 24, QStringLiteral("000000")) + QLatin1Char('\n');
        }
        body += para(QString()) + QLatin1Char('\n');
    }
    if (!note.points().isEmpty()) {
        heading(body, QStringLiteral("Key Points"));
        for (const MeetingPoint &p : note.points())
            body += paraWithLabel(p) + QLatin1Char('\n');
        body += para(QString()) + QLatin1Char('\n');
    }
    if (!note.participants().isEmpty()) {
        heading(body, QStringLiteral("Participants"));
        body += para(note.participants().join(QStringLiteral(", ")), false, 24, QStringLiteral("000000"))
            + QLatin1Char('\n');
        body += para(QString()) + QLatin1Char('\n');
    }
    // The transcript comes last, after a second rule, in grey 12 pt text.
    if (!note.transcript().isEmpty()) {
        body += rule() + QLatin1Char('\n');
        heading(body, QStringLiteral("Transcript"));
        for (const QString &l : note.transcript().split(QLatin1Char('\n'))) {
            const QString t = l.trimmed();
            if (!t.isEmpty())
                body += para(t, false, 24, QStringLiteral("4B5563")) + QLatin1Char('\n');
        }
    }
    return body;
}

// The six parts in package order. The header date is taken from the export time converted to local
// time.
QList<DocxExport::Part> DocxExport::buildParts(const QString &body, const DateTime &exportTime)
{
    const DateTime t = exportTime.toLocal();
    return {
        {QStringLiteral("[Content_Types].xml"), contentTypes().toUtf8()},
        {QStringLiteral("_rels/.rels"), packageRels().toUtf8()},
        {QStringLiteral("word/document.xml"), document(body).toUtf8()},
        {QStringLiteral("word/_rels/document.xml.rels"), documentRels().toUtf8()},
        {QStringLiteral("word/header1.xml"), header(NoteTextExport::localDateText(t)).toUtf8()},
        {QStringLiteral("word/footer1.xml"), footer().toUtf8()},
    };
}

// The ZIP entries are stamped with the local export time, broken into its calendar fields.
QByteArray DocxExport::buildPackage(const QString &body, const DateTime &exportTime)
{
    const DateTime t = exportTime.toLocal();
    ZipWriter zip(t.year(), t.month(), t.day(), t.hour(), t.minute(), t.second());
    for (const Part &part : buildParts(body, t))
        zip.add(part.name, part.xml);
    return zip.finish();
}

// All of the note's content goes into the body; the export time only affects the header and the
// archive.
QByteArray DocxExport::generate(const MeetingNote &note, const DateTime &exportTime)
{
    return buildPackage(buildBody(note), exportTime);
}

} // namespace norvel
