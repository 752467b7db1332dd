/*
 * Renders a meeting note as an A4 PDF held in memory. Builder turns the title, metadata, sections
 * and transcript into a flat list of Units, each with a height and a paint closure that runs
 * later. paginate then gives every unit a page and a top, moves a unit to the next page together
 * with the units it must stay with, and drops spaces that would start a page. generate paints the
 * header on the first page, then the units page by page and a footer on each page. Glyphs from
 * bitmap-only fonts are drawn as images. The transcript is capped at transcriptBudget characters,
 * with a note saying so.
 */
#include "services/pdf_export.h"

#include "core/utils/formatters.h"
#include "core/utils/log.h"
#include "services/note_text_export.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

namespace norvel {

namespace {

// In points, because the writer's resolution of 72 makes one device unit one point. It is used as
// the left, right, top and bottom margin.
constexpr qreal kMargin = 40;
// The vertical band a rule is centred in, so a 1-pt rule has 7.5 pt of space above and below it.
constexpr qreal kRuleBand = 16;

// A piece of the flow that is never split across pages: a line of text, a row, a rule or a space.
// keepWithNext: the unit goes to the next page rather than end a page without what follows it.
struct Unit
{
    qreal height = 0;
    // Empty for spaces and blank lines; generate checks before calling.
    std::function<void(QPainter &, qreal top)> paint = {};
    // Spaces are the only units paginate drops or skips at a page break.
    bool isSpace = false;
    bool keepWithNext = false;
};

// Colour emoji fonts hold bitmaps instead of outlines, and a PDF viewer draws nothing for such a glyph:
// those glyphs are drawn as pictures in their place.
bool isBitmapFont(const QRawFont &font, const QList<quint32> &glyphs)
{
    // The cache is static, so a verdict made for a family and style holds for every later export
    // in the process.
    static QHash<QString, bool> known;
    const QString key = font.familyName() + QLatin1Char('/') + font.styleName();
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    for (const quint32 g : glyphs) {
        // A glyph with an empty bounding rect shows nothing, so it cannot tell an outline font
        // from a bitmap one.
        if (font.boundingRect(g).isEmpty())
            continue; // a blank: says nothing
        // A visible glyph with no outline path comes from a bitmap font.
        const bool bitmap = font.pathForGlyph(g).isEmpty();
        known.insert(key, bitmap);
        return bitmap;
    }
    // A run of only blank glyphs is not cached, so a later run in the same font can still decide.
    return false;
}

void drawGlyphPicture(QPainter &p, const QRawFont &font, quint32 glyph, QPointF origin)
{
    // Rendered larger than set, so the picture stays sharp when the page is zoomed.
    constexpr qreal oversample = 8;
    QRawFont large = font;
    // For example, a 12-pixel glyph is rendered at 96 pixels, then drawn into its 12-pixel
    // bounding rect.
    large.setPixelSize(font.pixelSize() * oversample);
    const QImage picture = large.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
    if (!picture.isNull())
        p.drawImage(font.boundingRect(glyph).translated(origin), picture);
}

// Draws the line with its top-left at `at` (layout coordinates shifted by it).
void drawLine(QPainter &p, const QTextLine &line, QPointF at)
{
    const QList<QGlyphRun> runs = line.glyphRuns();
    // The fast path: with no bitmap run anywhere, the whole line is drawn as text.
    const bool anyBitmap = std::any_of(runs.begin(), runs.end(),
                                       [](const QGlyphRun &r) { return isBitmapFont(r.rawFont(), r.glyphIndexes()); });
    if (!anyBitmap) {
        line.draw(&p, at);
        return;
    }
    for (const QGlyphRun &run : runs) {
        if (!isBitmapFont(run.rawFont(), run.glyphIndexes())) {
            // Outline runs in a mixed line are still drawn as text, with positions relative to the
            // same origin as the pictures.
            p.drawGlyphRun(at, run);
            continue;
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            drawGlyphPicture(p, run.rawFont(), glyphs[i], at + positions[i]);
    }
}

class Builder
{
public:
    Builder(QPaintDevice *device, QStringList families, qreal left, qreal width)
        : m_device(device), m_families(std::move(families)), m_left(left), m_width(width)
    { }

    // Headings use the regular face too: only regular faces are loaded, and a synthetic bold looks worse.
    QFont font(qreal size) const
    {
        // Every font uses the same family list, so characters missing from the base face fall back
        // to the loaded fallback families.
        QFont f;
        f.setFamilies(m_families);
        f.setPointSizeF(size);
        f.setWeight(QFont::Normal);
        // No hinting, so glyph shapes and advances do not snap to a pixel grid at the 72 dpi
        // resolution.
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }

    qreal lineHeight(const QFont &f) const { return QFontMetricsF(f, m_device).height(); }
    qreal advance(const QFont &f, const QString &t) const { return QFontMetricsF(f, m_device).horizontalAdvance(t); }

    void space(qreal h) { m_units.push_back({h, {}, true}); }

    void rule(QColor color, qreal thickness = 1, bool keepWithNext = false)
    {
        // Copies, because the closure runs at paint time.
        const qreal l = m_left, w = m_width;
        m_units.push_back({kRuleBand,
                           [=](QPainter &p, qreal top) {
                               p.fillRect(QRectF(l, top + (kRuleBand - thickness) / 2, w, thickness), color);
                           },
                           false, keepWithNext});
    }

    std::shared_ptr<QTextLayout> layout(const QString &text, const QFont &f, qreal width) const
    {
        // Shared, because every line's paint closure holds the layout until the page is painted.
        auto layout = std::make_shared<QTextLayout>(text, f, m_device);
        QTextOption opt;
        // Wraps at word boundaries, and inside a word only when a single word is wider than the
        // line.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(opt);
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
        }
        layout->endLayout();
        return layout;
    }

    // One unit per line; lineSpacing goes between the lines of the paragraph.
    void paragraph(const QString &text, qreal size, QColor color, qreal lineSpacing = 0, qreal after = 0,
                   bool keepWithNext = false)
    {
        const auto lay = layout(text, font(size), m_width);
        const qreal x = m_left;
        for (int i = 0; i < lay->lineCount(); ++i) {
            const QTextLine line = lay->lineAt(i);
            const bool last = i == lay->lineCount() - 1;
            // Spacing goes on every line but the last. For example, three 15-pt lines with spacing
            // 4 become units of 19, 19 and 15.
            m_units.push_back({line.height() + (last ? 0 : lineSpacing),
                               [=](QPainter &p, qreal top) {
                                   p.setPen(color);
                                   // Subtracts the line's own position in the layout, so the line
                                   // lands at the left margin and the unit's top.
                                   drawLine(p, lay->lineAt(i), QPointF(x - line.position().x(), top - line.y()));
                               },
                               false, keepWithNext});
        }
        // Empty text still takes one line height, so an empty title keeps its place.
        if (lay->lineCount() == 0)
            m_units.push_back({lineHeight(font(size)), {}, false, keepWithNext});
        if (after > 0)
            space(after);
    }

    // A section heading stays on the page of what follows it.
    void heading(const QString &text) { paragraph(text, 17, Qt::black, 0, 0, true); }

    struct Chip
    {
        QString text;
        QFont font;
        QColor textColor;
        QColor fill;
        qreal padX, padY, radius;
    };
    QSizeF chipSize(const Chip &c) const
    {
        // For example, 11-pt text 50 pt wide with padX 8 gives a chip 66 pt wide.
        return {advance(c.font, c.text) + 2 * c.padX, lineHeight(c.font) + 2 * c.padY};
    }
    void drawChip(QPainter &p, const Chip &c, QPointF topLeft) const
    {
        const QSizeF s = chipSize(c);
        QPainterPath path;
        path.addRoundedRect(QRectF(topLeft, s), c.radius, c.radius);
        p.fillPath(path, c.fill);
        p.setPen(c.textColor);
        const QFontMetricsF fm(c.font, m_device);
        // A width of 1e6 never wraps, so the chip's single line is the whole text.
        const auto lay = layout(c.text, c.font, 1e6); // one line: the chip is as wide as its text
        if (lay->lineCount() == 0)
            return;
        const QTextLine line = lay->lineAt(0);
        const qreal baseline = topLeft.y() + c.padY + fm.ascent();
        // Converts the wanted baseline into the line's top-left, the point drawLine expects.
        drawLine(p, line, QPointF(topLeft.x() + c.padX - line.position().x(), baseline - line.y() - line.ascent()));
    }

    // Texts and chips in one line, vertically centred; a text piece has a transparent chip of no padding.
    void row(const QList<Chip> &items, const QList<qreal> &gaps)
    {
        qreal h = 0;
        for (const Chip &c : items)
            h = qMax(h, chipSize(c).height());
        // An empty row gives a zero-height unit.
        if (items.isEmpty())
            h = 0;
        const qreal x0 = m_left;
        // Captures this, because drawChip measures with the builder's device. The Builder must
        // outlive the painting, as generate's local b does.
        m_units.push_back({h, [=, this](QPainter &p, qreal top) {
                               qreal x = x0;
                               for (qsizetype i = 0; i < items.size(); ++i) {
                                   // gaps[i] is the space before item i. A missing entry counts as
                                   // 0.
                                   x += gaps.value(i);
                                   const QSizeF s = chipSize(items[i]);
                                   drawChip(p, items[i], QPointF(x, top + (h - s.height()) / 2));
                                   x += s.width();
                               }
                           }});
    }

    // Chips left to right, wrapped when the width is used up; no space between lines.
    void chipFlow(const QList<Chip> &chips, qreal gap)
    {
        QList<Chip> line;
        QList<qreal> gaps;
        qreal used = 0;
        for (const Chip &c : chips) {
            const qreal w = chipSize(c).width();
            // A line always takes its first chip, even one wider than the page. For example, at
            // width 500 with 480 used, gap 6 and a 40-pt chip, 526 exceeds 500, so a new row
            // starts.
            if (!line.isEmpty() && used + gap + w > m_width) {
                row(line, gaps);
                line.clear();
                gaps.clear();
                used = 0;
            }
            // No gap before the first chip of a line.
            gaps << (line.isEmpty() ? 0 : gap);
            used += (line.isEmpty() ? 0 : gap) + w;
            line << c;
        }
        if (!line.isEmpty())
            row(line, gaps);
    }

    // A label chip beside text that wraps in the rest of the width; both top-aligned.
    void labelled(const Chip &chip, const QString &text, qreal size)
    {
        const QSizeF cs = chipSize(chip);
        const qreal textX = m_left + cs.width() + 8;
        // The width is kept at least 1, so a chip as wide as the page still leaves a usable
        // layout.
        const auto lay = layout(text, font(size), qMax<qreal>(m_width - cs.width() - 8, 1));
        const qreal chipX = m_left;
        // At least one unit, so the chip shows even when the text is empty.
        for (int i = 0; i < qMax(1, lay->lineCount()); ++i) {
            const bool hasLine = i < lay->lineCount();
            const qreal lh = hasLine ? lay->lineAt(i).height() : 0;
            // Only the first unit also holds the chip, so its height is the larger of the chip and
            // the first line.
            const qreal h = i == 0 ? qMax(cs.height(), lh) : lh;
            m_units.push_back({h, [=, this](QPainter &p, qreal top) {
                                   if (i == 0)
                                       drawChip(p, chip, QPointF(chipX, top));
                                   if (hasLine) {
                                       const QTextLine line = lay->lineAt(i);
                                       p.setPen(Qt::black);
                                       drawLine(p, line, QPointF(textX - line.position().x(), top - line.y()));
                                   }
                               }});
        }
    }

    // Moves the units out; the builder's list is empty afterwards.
    std::vector<Unit> take() { return std::move(m_units); }

private:
    QPaintDevice *m_device;
    QStringList m_families;
    qreal m_left, m_width;
    std::vector<Unit> m_units;
};

struct PointStyle
{
    const char *label;
    QRgb color;
};

PointStyle pointStyle(const QString &type)
{
    if (type == QLatin1String("action"))
        return {"Action", 0xFF8F00};
    if (type == QLatin1String("decision"))
        return {"Decision", 0x1565C0};
    if (type == QLatin1String("followup"))
        return {"Follow-up", 0x6A1B9A};
    if (type == QLatin1String("discussion"))
        return {"Discussion", 0x616161};
    // Every type not named above, the empty one included, is shown as "Other".
    return {"Other", 0x2E7D32};
}

QColor rgb(QRgb v)
{
    return QColor::fromRgb(v);
}

// The date, duration and category in one row, then the tags.
void addTitleAndMeta(Builder &b, const MeetingNote &note)
{
    const QColor black(Qt::black);
    b.paragraph(NoteTextExport::displayTitle(note), 24, black);
    b.space(6);
    {
        QList<Builder::Chip> items;
        QList<qreal> gaps;
        const QColor grey = rgb(0x616161);
        auto text
            = [&](const QString &t, QColor c) { return Builder::Chip{t, b.font(11), c, Qt::transparent, 0, 0, 0}; };
        // items and gaps stay the same length. Each item after the first gets a 16-pt gap before
        // it.
        if (note.recordedAt()) {
            items << text(NoteTextExport::localDateText(*note.recordedAt()), grey);
            gaps << 0;
        }
        if (const auto d = NoteTextExport::durationText(note)) {
            gaps << 16;
            items << text(*d, grey);
        }
        if (!note.category().isEmpty()) {
            gaps << 16;
            items << Builder::Chip{note.category(), b.font(11), rgb(0x6A1B9A), rgb(0xF3E5F5), 8, 2, 4};
        }
        b.row(items, gaps);
    }
    if (!note.tags().isEmpty()) {
        b.space(8);
        QList<Builder::Chip> chips;
        for (const QString &t : note.tags())
            chips << Builder::Chip{QLatin1Char('#') + t, b.font(11), black, rgb(0xEEEEEE), 6, 2, 4};
        b.chipFlow(chips, 6);
    }
    b.space(16);
    b.rule(rgb(0xE0E0E0));
    b.space(12);
}

void addSections(Builder &b, const MeetingNote &note)
{
    const QColor black(Qt::black);
    if (note.summary()) {
        b.heading(QStringLiteral("Summary"));
        b.space(6);
        // Each non-blank summary line becomes its own paragraph, with 4 pt between wrapped lines
        // and 4 pt after.
        for (const QString &l : note.summary()->split(QLatin1Char('\n'))) {
            const QString t = l.trimmed();
            if (!t.isEmpty())
                b.paragraph(t, 13, black, 4, 4);
        }
        b.space(16);
    }
    if (!note.points().isEmpty()) {
        b.heading(QStringLiteral("Key Points"));
        b.space(6);
        for (const MeetingPoint &p : note.points()) {
            const PointStyle s = pointStyle(p.type);
            b.labelled(Builder::Chip{QLatin1String(s.label), b.font(11), Qt::white, rgb(s.color), 6, 1, 3}, p.text, 11);
            b.space(4);
        }
        b.space(16);
    }
    if (!note.participants().isEmpty()) {
        b.heading(QStringLiteral("Participants"));
        b.space(4);
        b.paragraph(note.participants().join(QStringLiteral(", ")), 11, black);
        b.space(16);
    }
}

void addTranscript(Builder &b, const MeetingNote &note)
{
    if (note.transcript().isEmpty())
        return;
    // The rule is kept with the next units, so it moves to a new page together with the heading
    // and the first transcript line.
    b.rule(rgb(0xE0E0E0), 1, true);
    b.space(8);
    b.heading(QStringLiteral("Transcript"));
    b.space(6);
    for (const QString &p : PdfExport::transcriptParagraphsBounded(note.transcript()))
        b.paragraph(p, 11, rgb(0x424242), 4, 4);
    // The same limit that made transcriptParagraphsBounded cut the text, so the note appears
    // exactly when text was left out.
    if (note.transcript().size() > PdfExport::transcriptBudget) {
        b.space(12);
        b.paragraph(PdfExport::truncationNote(note.transcript().size()), 11, rgb(0x9E9E9E));
    }
}

// Where a unit goes; page -1 for a dropped space.
struct Placed
{
    int page;
    qreal top;
};

// Pages: where each unit goes. A space that would open a page is dropped. Returns the page count.
int paginate(const std::vector<Unit> &units, qreal firstTop, qreal bottom, std::vector<Placed> &placed)
{
    // Every unit starts at page -1. paginate overwrites that for the units it keeps, and generate
    // skips the rest.
    placed.assign(units.size(), Placed{-1, 0});
    int page = 0;
    qreal top = firstTop;
    qreal pageTop = top;
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit &u = units[i];
        // A unit kept with the next needs room for the chain up to the first unit that is not.
        qreal need = u.height;
        for (size_t j = i; u.keepWithNext && j + 1 < units.size() && (units[j].keepWithNext || units[j].isSpace); ++j)
            need += units[j + 1].height;
        // A page breaks only when it already holds something. An oversized unit is placed on an
        // empty page and runs past the bottom, instead of moving on forever.
        if (top + need > bottom && top > pageTop) {
            if (u.isSpace)
                continue;
            ++page;
            // Later pages start at the top margin, because only the first page has the header.
            top = pageTop = kMargin;
        }
        // On the first page a leading space is kept; on later pages it is dropped.
        if (u.isSpace && top == pageTop && page > 0)
            continue;
        placed[i] = {page, top};
        top += u.height;
    }
    // An empty unit list still gives one page, which carries the header and footer.
    return page + 1;
}

// The first page's brand row with the export date, over a red rule.
struct PageHeader
{
    QFont brandFont;
    QFont smallFont;
    qreal rowHeight;
    qreal contentWidth;
    QString exportDate;

    // The brand row, the band of the red rule, then 12 pt before the content.
    qreal height() const { return rowHeight + kRuleBand + 12; }

    void paint(QPainter &p, QPaintDevice *device) const
    {
        const QColor black(Qt::black);
        const QFontMetricsF bm(brandFont, device);
        // Centres the brand text vertically in a row tall enough for the larger of the two fonts.
        const qreal baseline = kMargin + (rowHeight - bm.height()) / 2 + bm.ascent();
        p.setFont(brandFont);
        p.setPen(rgb(0xDC2626));
        const QString brand = QStringLiteral("Norvelo");
        // The first two characters are drawn in red, and the rest follow in black, right after
        // their measured width.
        p.drawText(QPointF(kMargin, baseline), brand.left(2));
        p.setPen(black);
        p.drawText(QPointF(kMargin + bm.horizontalAdvance(brand.left(2)), baseline), brand.mid(2));
        const QFontMetricsF sm(smallFont, device);
        p.setFont(smallFont);
        p.setPen(rgb(0x9E9E9E));
        // Right-aligned to the content's right edge.
        p.drawText(QPointF(kMargin + contentWidth - sm.horizontalAdvance(exportDate),
                           kMargin + (rowHeight - sm.height()) / 2 + sm.ascent()),
                   exportDate);
        p.fillRect(QRectF(kMargin, kMargin + rowHeight + (kRuleBand - 1.5) / 2, contentWidth, 1.5), rgb(0xDC2626));
    }
};

// Every page's footer: a rule, the credit line and "Page n / N".
struct PageFooter
{
    QFont font;
    qreal rowHeight;
    qreal contentWidth;
    qreal pageHeight;

    qreal height() const { return 12 + kRuleBand + 4 + rowHeight; }

    void paint(QPainter &p, QPaintDevice *device, int page, int pageCount) const
    {
        // The footer's height is counted up from the bottom margin: 12 pt gap, rule band, 4 pt,
        // then the text row.
        const qreal footTop = pageHeight - kMargin - height();
        p.fillRect(QRectF(kMargin, footTop + 12 + (kRuleBand - 1) / 2, contentWidth, 1), rgb(0xEEEEEE));
        const QFontMetricsF fm(font, device);
        const qreal baseline = footTop + 12 + kRuleBand + 4 + fm.ascent();
        p.setFont(font);
        p.setPen(rgb(0x9E9E9E));
        p.drawText(QPointF(kMargin, baseline), QStringLiteral("Generated by Norvelo  \u2014  Powered by QuObRiN"));
        // page is zero-based, so the first page reads "Page 1 / N".
        const QString pageText = QStringLiteral("Page %1 / %2").arg(page + 1).arg(pageCount);
        p.drawText(QPointF(kMargin + contentWidth - fm.horizontalAdvance(pageText), baseline), pageText);
    }
};

} // namespace

// Each trimmed, non-blank line is a paragraph. Within the budget, all of them are returned.
QStringList PdfExport::transcriptParagraphsBounded(const QString &transcript)
{
    QStringList paragraphs;
    for (const QString &piece : transcript.split(QLatin1Char('\n'))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            paragraphs << t;
    }
    if (transcript.size() <= transcriptBudget)
        return paragraphs;
    QStringList out;
    qsizetype total = 0;
    for (const QString &p : paragraphs) {
        // One extra character is counted per paragraph for the line break between them.
        const qsizetype next = total + p.size() + 1;
        if (next <= transcriptBudget) {
            out << p;
            total = next;
            continue;
        }
        // For example, with 250 characters left, the paragraph is cut to 250 and gets "…". With
        // 100 or fewer left, it is dropped.
        const qsizetype left = transcriptBudget - total;
        // textPrefix steps back from a cut that would split a surrogate pair.
        if (left > 100)
            out << textPrefix(p, left) + QChar(0x2026);
        break;
    }
    return out;
}

QString PdfExport::truncationNote(qsizetype totalChars)
{
    return QStringLiteral("Transcript truncated for PDF export (") + QString::number(totalChars)
        + QStringLiteral(" chars total, showing first ") + QString::number(transcriptBudget)
        + QStringLiteral("). Use DOCX export for the full transcript.");
}

QByteArray PdfExport::write(const MeetingNote &note, const DateTime &exportTime)
{
    // Fonts are loaded on every export, before the layout that needs them.
    const QString base = m_fonts.loadFont();
    const QStringList fallbacks = m_fonts.loadFallbacks();
    logLine(QStringLiteral("[PDF] Generating PDF with ") + QString::number(fallbacks.size())
            + QStringLiteral(" fallback fonts"));
    return generate(note, exportTime, base, fallbacks);
}

QByteArray PdfExport::generate(const MeetingNote &note, const DateTime &exportTime, const QString &baseFamily,
                               const QStringList &fallbackFamilies)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Zero page margins make writer.width() the full page width, and kMargin sets the margins by
    // hand.
    writer.setResolution(72); // one device unit per point
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Norvelo"));
    writer.setTitle(NoteTextExport::displayTitle(note));

    const qreal contentW = writer.width() - 2 * kMargin;
    // Base family first, so the fallbacks serve only characters it lacks.
    Builder b(&writer, QStringList{baseFamily} + fallbackFamilies, kMargin, contentW);
    addTitleAndMeta(b, note);
    addSections(b, note);
    addTranscript(b, note);
    std::vector<Unit> units = b.take();

    // Header (first page) and footer (every page).
    const QFont brandFont = b.font(20);
    const QFont smallFont = b.font(11);
    const PageHeader header{brandFont, smallFont, qMax(b.lineHeight(brandFont), b.lineHeight(smallFont)), contentW,
                            NoteTextExport::localDateText(exportTime)};
    const QFont footFont = b.font(7);
    const PageFooter footer{footFont, b.lineHeight(footFont), contentW, qreal(writer.height())};
    std::vector<Placed> placed;
    const int pageCount
        = paginate(units, kMargin + header.height(), writer.height() - kMargin - footer.height(), placed);

    QPainter p;
    // The painter opens the document. Failing here, or at a new page or the end, throws instead of
    // returning a broken PDF.
    if (!p.begin(&writer))
        throw PdfExportException("Cannot start the PDF document");
    p.setRenderHint(QPainter::Antialiasing);
    size_t next = 0;
    // paginate gives pages in unit order, so one index runs through all pages. A unit for a later
    // page ends the current page.
    for (int pg = 0; pg < pageCount; ++pg) {
        // The first page exists once the painter begins; each later one must be added.
        if (pg > 0 && !writer.newPage())
            throw PdfExportException("Cannot add a PDF page");
        if (pg == 0)
            header.paint(p, &writer);
        for (; next < units.size(); ++next) {
            if (placed[next].page < 0)
                continue;
            if (placed[next].page != pg)
                break;
            if (units[next].paint)
                units[next].paint(p, placed[next].top);
        }
        footer.paint(p, &writer, pg, pageCount);
    }
    if (!p.end())
        throw PdfExportException("Cannot finish the PDF document");
    buffer.close();
    // The buffer wrote into bytes, which now hold the whole document.
    return bytes;
}

} // namespace norvel
