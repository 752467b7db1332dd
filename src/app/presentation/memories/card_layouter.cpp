/*
 * Turns a MeetingNote and a width into a MeetingNoteCard::Layout: a flat list of pieces (text,
 * icons, boxes, spinner, progress bar, waveform) with final positions, plus the card's height.
 * build runs the row methods in a fixed top-to-bottom order on one CardLayouter. Each row that has
 * something to show calls gap(), appends its pieces to out.pieces at the running y, and then calls
 * next() with its height. Helpers here make pieces sized at the origin, and Row, line and flow
 * move them into place, so text is shaped and measured once, when the piece is made.
 */
#include "presentation/memories/card_layouter.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/category_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "core/utils/relative_time.h"
#include "presentation/shared/pickers/transcription_mode_ui.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

#include <algorithm>

namespace norvel {

namespace {

constexpr QRgb kAccent = AppColors::secondary;
constexpr QRgb kSelected = AppColors::primary;

// The sizes the card's parts had as widgets, so the painted card keeps their look.
constexpr int kButton = 28; // a tool button around a 20 px icon
constexpr int kSmallButton = 16; // around a 10 px icon
constexpr int kSpacing = 8; // between the card's rows

// Takes the colour by value, so the caller's colour keeps its alpha.
QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

using Piece = MeetingNoteCard::Piece;

// Every face the card draws text in, so they can be loaded before the first card is.
enum class Face { meta, category, chip, tag, localOnly, stage, summary, title };
struct FaceSpec
{
    int px;
    bool bold;
    bool italic;
};
constexpr FaceSpec kFaces[] = {
    // In the order of Face.
    {11, false, false}, {11, true, false},  {12, true, false},  {12, false, false},
    {12, false, true},  {13, false, false}, {15, false, false}, {17, true, false},
};
// Catches a Face added without a row here; it cannot check that the rows follow the enum's order.
static_assert(std::size(kFaces) == int(Face::title) + 1);

// Starts from the base font and sets a pixel size, which replaces whatever size base had. Italic
// is set either way, so an italic base does not leak into upright faces.
QFont fontOf(const QFont &base, Face face)
{
    const FaceSpec &spec = kFaces[int(face)];
    QFont f = base;
    f.setPixelSize(spec.px);
    if (spec.bold)
        f.setWeight(QFont::DemiBold);
    f.setItalic(spec.italic);
    return f;
}

QTextOption cardTextOption()
{
    // Left-aligned in every script, as the card's rows are: a right-to-left title keeps its place.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    // A word longer than the line (a pasted link, a title without blanks) breaks where it must.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Note text is never markup.
QStaticText shapedText(const QString &s, const QFont &font, int wrapWidth = -1)
{
    QStaticText t(inOwnDirection(s));
    t.setTextFormat(Qt::PlainText);
    // The default -1 gives no wrap width, so the text is not broken to fit any width.
    t.setTextWidth(wrapWidth);
    t.setTextOption(cardTextOption());
    // Laying the text out now with the font means drawing reuses this layout.
    t.prepare(QTransform(), font);
    return t;
}

// The height of the first lines of a text as shapedText lays it out: whole line heights with their
// fractions, each as tall as the faces drawn in it (Arabic falls back to a face with taller lines).
int firstLinesHeight(const QString &s, const QFont &font, int wrapWidth, int lines)
{
    // Uses the same direction handling and text option as shapedText so the heights agree. It
    // stops creating lines once it has the requested number, so a long text costs only those
    // lines. Two lines of 17.4 px give 34.8, rounded up to 35.
    QTextLayout layout(inOwnDirection(s), font);
    layout.setTextOption(cardTextOption());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && line.lineNumber() < lines;
         line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(wrapWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return qCeil(height);
}

// A text piece before it is shaped and measured.
Piece unshapedText(const QString &s, const QFont &font, const QColor &color, const QString &name)
{
    Piece p;
    p.kind = Piece::Kind::text;
    p.name = name;
    p.fullText = s;
    p.font = font;
    p.color = color;
    return p;
}

// One-line text; with maxWidth 0 it is never cut. When it is wider than maxWidth it is reshaped
// elided at the right, while tip keeps the whole text and fullText stays as given.
Piece textPiece(const QString &s, const QFont &font, const QColor &color, const QString &name, int maxWidth = 0)
{
    Piece p = unshapedText(s, font, color, name);
    const QFontMetrics fm(font);
    p.shaped = shapedText(s, font);
    if (maxWidth > 0 && p.shaped.size().width() > maxWidth) {
        p.shaped = shapedText(fm.elidedText(s, Qt::ElideRight, maxWidth), font);
        p.tip = s;
    }
    // Width comes from the shaped, possibly elided, text; height comes from the font's line
    // height, not from the shaped height.
    p.rect = QRect(0, 0, qCeil(p.shaped.size().width()), fm.height());
    return p;
}

// A text wrapped at width; its height is that of all its lines.
Piece wrappedPiece(const QString &s, const QFont &font, const QColor &color, const QString &name, int width)
{
    Piece p = unshapedText(s, font, color, name);
    p.alignTop = true;
    p.shaped = shapedText(s, font, width);
    // The rect takes the full wrap width, whatever the lines use, and the height of every wrapped
    // line.
    p.rect = QRect(0, 0, width, qCeil(p.shaped.size().height()));
    return p;
}

Piece iconPiece(const QString &icon, const QColor &color, int size, int box = 0, const QString &name = {})
{
    Piece p;
    p.kind = Piece::Kind::icon;
    p.icon = icon;
    p.color = color;
    p.iconSize = size;
    p.name = name;
    // Square: a 20 px icon in a 28 px box gives 28 x 28, and box 0 leaves it at the icon's size.
    p.rect = QRect(0, 0, std::max(box, size), std::max(box, size));
    return p;
}

Piece buttonPiece(const QString &icon, const QColor &color, int iconSize, int box, const QString &name,
                  const QString &tip, int index = 0)
{
    Piece p = iconPiece(icon, color, iconSize, box, name);
    p.control = true;
    p.tip = tip;
    // index tells apart controls that share a name, such as one removeTag per tag.
    p.index = index;
    return p;
}

Piece boxPiece(const QColor &fill, double radius, const QString &name = {})
{
    Piece p;
    p.kind = Piece::Kind::box;
    p.fill = fill;
    p.radius = radius;
    p.name = name;
    return p;
}

// A horizontal run of pieces, centred on one line; the stretch piece (if any) takes the room left.
// Returns the run's height; pieces land in out with positions from (x, y).
struct Row
{
    QList<Piece> items;
    int spacing = 6;
    int stretch = -1;

    // Natural size: the widths summed plus the spacing between items, and the height of the
    // tallest. An empty row is 0 x 0 because the spacing count is clamped at zero.
    QSize size() const
    {
        int w = 0, h = 0;
        for (const Piece &p : items) {
            w += p.rect.width();
            h = std::max(h, p.rect.height());
        }
        return {w + spacing * std::max(0, int(items.size()) - 1), h};
    }

    void place(int x, int y, int width, QList<Piece> &out, int height = -1) const
    {
        const QSize s = size();
        const int h = height < 0 ? s.height() : height;
        // Only the stretch item grows, by whatever width the row's natural size leaves; a row
        // wider than width gets no extra and is not shrunk. For items of 14, 0 and 28 px with
        // spacing 6, the natural width is 54, so at width 300 the stretch item gets 246.
        int extra = stretch >= 0 ? std::max(0, width - s.width()) : 0;
        for (int i = 0; i < items.size(); ++i) {
            Piece p = items[i];
            int w = p.rect.width();
            if (i == stretch)
                w += extra;
            // Each item is centred vertically within h, which defaults to the height of the
            // tallest item.
            p.rect = QRect(x, y + (h - p.rect.height()) / 2, w, p.rect.height());
            out.append(p);
            x += w + spacing;
        }
    }
};

// A badge or plain meta bit: icon and one-line text, with a tinted rounded background for badges.
QList<Piece> metaBit(const QString &icon, const QString &s, const QColor &color, const QFont &base, const QString &name,
                     int maxWidth, bool badge, QSize *size)
{
    Row r;
    r.spacing = 4;
    r.items << iconPiece(icon, color, 10) << textPiece(s, fontOf(base, Face::meta), color, name, maxWidth);
    // Badges pad the row by 6 px left and right and by 2 px above and below; plain bits have no
    // padding.
    const QMargins m = badge ? QMargins(6, 2, 6, 2) : QMargins();
    const QSize inner = r.size();
    *size = QSize(inner.width() + m.left() + m.right(), inner.height() + m.top() + m.bottom());
    QList<Piece> out;
    if (badge) {
        // The tinted box covers the whole padded size and comes before the row's pieces in the
        // list.
        Piece bg = boxPiece(withAlpha(color, 0.1), 6, QStringLiteral("badgeBox"));
        bg.rect = QRect(QPoint(0, 0), *size);
        out << bg;
    }
    // Placed at its natural width with no stretch, inside the padding.
    r.place(m.left(), m.top(), inner.width(), out);
    return out;
}

// A group of pieces with its size, placed as one item in a flow or a row.
struct Group
{
    QList<Piece> pieces;
    QSize size;
};

void append(QList<Piece> &out, const Group &g, const QPoint &at)
{
    // Pieces are copied, so the group keeps its own origin-relative rects.
    for (Piece p : g.pieces) {
        p.rect.translate(at);
        out << p;
    }
}

// Places groups left to right on one line, each centred on it; returns the line's height.
int line(const QList<Group> &groups, int x, int y, int spacing, QList<Piece> &out)
{
    int h = 0;
    for (const Group &g : groups)
        h = std::max(h, g.size.height());
    for (const Group &g : groups) {
        // Each group is centred on the tallest one; the line never wraps, however wide it gets.
        append(out, g, QPoint(x, y + (h - g.size.height()) / 2));
        x += g.size.width() + spacing;
    }
    return h;
}

// Places groups left to right and wraps; returns the height used.
int flow(const QList<Group> &groups, int x0, int y0, int width, int hSpacing, int vSpacing, QList<Piece> &out)
{
    int x = x0, y = y0, line = 0;
    for (const Group &g : groups) {
        // Wraps only once the line already holds something, so a group wider than width still
        // lands alone on its own line and overflows. With width 100 and two 60 px groups, the
        // second starts the next line, below the first by its height plus vSpacing.
        if (x > x0 && x + g.size.width() > x0 + width) {
            x = x0;
            y += line + vSpacing;
            line = 0;
        }
        append(out, g, QPoint(x, y));
        x += g.size.width() + hSpacing;
        line = std::max(line, g.size.height());
    }
    // Height from y0 to the bottom of the last line; no groups gives 0.
    return y + line - y0;
}

Group rowGroup(const Row &r)
{
    Group g;
    g.size = r.size();
    // Placed at its own natural width, so a stretch item gets nothing extra.
    r.place(0, 0, g.size.width(), g.pieces);
    return g;
}

} // namespace

// Margins are 16 px on the left and 14 on the other sides. inner is clamped at 0 when width is
// narrower than the margins, and y starts below the top margin.
CardLayouter::CardLayouter(const MeetingNote &n, int width, int windowWidth, const QFont &base)
    : n(n),
      windowWidth(windowWidth),
      base(base),
      c(colors()),
      accent(QColor::fromRgba(kAccent)),
      counts(NoteCardText::countPoints(n.points())),
      margins(16, 14, 14, 14),
      x0(margins.left()),
      inner(std::max(0, width - margins.left() - margins.right())),
      y(margins.top())
{
    // Stamps the layout with the width, theme brightness and UI language it was built for.
    out.width = width;
    out.brightness = ThemeController::instance().current().brightness;
    out.language = AppTr::currentLanguage();
}

MeetingNoteCard::Layout CardLayouter::finish()
{
    // Height is the running y plus the bottom margin. out is moved, so the layouter is spent after
    // this call.
    out.height = y + margins.bottom();
    return std::move(out);
}

void CardLayouter::next(int h)
{
    y += h;
    // From now on, gap() adds spacing before the next row.
    first = false;
}

void CardLayouter::gap()
{
    // Spacing goes only between rows that were actually placed, so the first row begins right at
    // the top margin.
    if (!first)
        y += kSpacing;
}

// Processing row and progress.
void CardLayouter::processingRows()
{
    if (n.processing()) {
        Row r;
        Piece spin;
        spin.kind = Piece::Kind::spinner;
        spin.name = QStringLiteral("spinner");
        spin.color = accent;
        spin.rect = QRect(0, 0, 14, 14);
        r.items << spin
                << textPiece(n.processingStage().value_or(AppTr::t(QStringLiteral("processingNote"))),
                             fontOf(base, Face::stage), accent, QStringLiteral("stage"));
        r.items.last().rect.setWidth(0); // takes what is left, cut at the edge
        // Stretch on the stage text, item 1, gives it all the width left after the spinner and the
        // optional cancel button.
        r.stretch = 1;
        // The cancel button is added only for a note with an id.
        if (n.id())
            r.items << buttonPiece(QStringLiteral("close"), accent, 20, kButton, QStringLiteral("cancelProcessing"),
                                   AppTr::t(QStringLiteral("cancel")));
        gap();
        r.place(x0, y, inner, ps);
        next(r.size().height());
        if (n.processingProgress()) {
            gap();
            Piece bar;
            bar.kind = Piece::Kind::progress;
            bar.name = QStringLiteral("progress");
            bar.fill = c.border;
            bar.color = accent;
            // Progress is clamped to 0..1 and scaled to the piece's 0..1000 range: 0.425 gives
            // 425, and 1.7 gives 1000.
            bar.value = int(std::clamp(*n.processingProgress(), 0.0, 1.0) * 1000);
            bar.rect = QRect(x0, y, inner, 3);
            ps << bar;
            next(3);
        }
    } else if (n.processingStage() && !n.processingStage()->isEmpty()) {
        // A finished job's failure, time-out or cancellation, whole: its reason often says what to do next.
        constexpr int iconSize = 14, spacing = 6;
        // A cancelled job shows the block icon; any other finished stage shows the error icon.
        Piece icon = iconPiece(n.processingCancelled() ? QStringLiteral("block") : QStringLiteral("error"),
                               c.textTertiary, iconSize);
        Piece text = wrappedPiece(*n.processingStage(), fontOf(base, Face::stage), c.textTertiary,
                                  QStringLiteral("stage"), std::max(1, inner - iconSize - spacing));
        const int lineH = QFontMetrics(text.font).height();
        gap();
        // The icon is centred on the first text line only: with a 20 px line and a 14 px icon it
        // sits 3 px down, while the text keeps its full wrapped height.
        icon.rect.moveTo(x0, y + std::max(0, (lineH - iconSize) / 2));
        text.rect.moveTo(x0 + iconSize + spacing, y);
        ps << icon << text;
        next(std::max(text.rect.height(), iconSize));
    }
}

// AI chip.
void CardLayouter::aiChip()
{
    // Hidden while processing, and when the note has no actions or decisions.
    if (!n.processing() && counts.actions + counts.decisions > 0) {
        Row r;
        r.spacing = 4;
        r.items << iconPiece(QStringLiteral("sparkle"), QColor::fromRgba(AppColors::indigo500), 12)
                << textPiece(NoteCardText::aiChipLabel(counts.decisions, counts.actions), fontOf(base, Face::chip),
                             QColor::fromRgba(AppColors::indigo700), QStringLiteral("aiChip"));
        const QSize s = r.size();
        Piece bg = boxPiece(QColor(), 10, QStringLiteral("aiChipBox"));
        bg.gradient = true;
        bg.border = withAlpha(QColor::fromRgba(AppColors::indigo500), 0.18);
        // The chip pads its content 8 px on the left, 10 on the right and 3 above and below, so
        // 100 x 16 content gives a 118 x 22 chip. Its top is set only after gap() has moved y.
        bg.rect = QRect(x0, 0, 8 + s.width() + 10, 3 + s.height() + 3);
        gap();
        bg.rect.moveTop(y);
        ps << bg;
        r.place(x0 + 8, y + 3, s.width(), ps);
        next(bg.rect.height());
    }
}

// Title row.
void CardLayouter::titleRow(bool selectionMode, bool selected)
{
    const QString title = n.title() ? *n.title() : AppTr::t(QStringLiteral("untitledMeeting"));
    QList<Piece> lead, trail;
    // Selection mode shows only the selection mark in front; the pin mark and the pin and star
    // buttons are left out.
    if (selectionMode) {
        lead << (selected ? iconPiece(QStringLiteral("check_circle_filled"), QColor::fromRgba(kSelected), 22, 0,
                                      QStringLiteral("selectionMark"))
                          : iconPiece(QStringLiteral("radio_unchecked"), c.textMuted, 22, 0,
                                      QStringLiteral("selectionMark")));
    } else {
        if (n.pinned())
            lead << iconPiece(QStringLiteral("pin"), accent, 14, 0, QStringLiteral("pinnedMark"));
        trail << buttonPiece(n.pinned() ? QStringLiteral("pin") : QStringLiteral("pin_outline"),
                             n.pinned() ? accent : c.textMuted, 20, kButton, QStringLiteral("pinToggle"),
                             AppTr::t(n.pinned() ? QStringLiteral("unpinNote") : QStringLiteral("pinNote")));
        trail << buttonPiece(n.starred() ? QStringLiteral("star") : QStringLiteral("star_outline"),
                             n.starred() ? QColor::fromRgba(AppColors::amber400) : c.textMuted, 20, kButton,
                             QStringLiteral("starToggle"),
                             AppTr::t(n.starred() ? QStringLiteral("a11yUnstarNote") : QStringLiteral("a11yStarNote")));
    }
    // Every lead and trail piece costs its width plus 8 px, and the title gets the rest, so the
    // trailing buttons end flush with the right edge. With two 28 px buttons and no lead, used is
    // 72 and the title is inner - 72 wide.
    int used = 0;
    for (const Piece &p : lead + trail)
        used += p.rect.width() + 8;
    const int titleW = std::max(1, inner - used);
    Piece t = wrappedPiece(title, fontOf(base, Face::title), n.processing() ? c.textTertiary : c.textPrimary,
                           QStringLiteral("title"), titleW);
    const int titleH = t.rect.height();
    int h = titleH;
    for (const Piece &p : lead + trail)
        h = std::max(h, p.rect.height());
    gap();
    int x = x0;
    for (Piece p : lead) {
        p.rect.moveTo(x, y);
        x += p.rect.width() + 8;
        ps << p;
    }
    // The title is centred in the row's height, while lead and trail pieces stay top-aligned at y.
    t.rect.moveTo(x, y + (h - titleH) / 2);
    ps << t;
    // Advances by the title's wrap width, not by its drawn width, which keeps the trailing buttons
    // at a fixed place.
    x += titleW + 8;
    for (Piece p : trail) {
        p.rect.moveTo(x, y);
        x += p.rect.width() + 8;
        ps << p;
    }
    next(h);
}

// Summary, two lines at most.
void CardLayouter::summary()
{
    if (n.summary() && !n.summary()->isEmpty()) {
        Piece s = wrappedPiece(*n.summary(), fontOf(base, Face::summary), c.textSecondary, QStringLiteral("summary"),
                               std::max(1, inner));
        // The summary is shaped and wrapped in full, but its rect is cut to the height of at most
        // two lines; min keeps a one-line summary at its own height.
        const int h = std::min(s.rect.height(), firstLinesHeight(*n.summary(), s.font, std::max(1, inner), 2));
        gap();
        s.rect = QRect(x0, y, inner, h);
        ps << s;
        next(h);
    }
}

// Local-only marker.
void CardLayouter::localOnly()
{
    if (n.localOnly()) {
        Row r;
        r.spacing = 4;
        r.items << iconPiece(QStringLiteral("cloud_off"), c.textTertiary, 12)
                << textPiece(AppTr::t(QStringLiteral("localOnlyNotSynced")), fontOf(base, Face::localOnly),
                             c.textTertiary, QStringLiteral("localOnly"));
        // The stretch gives the label the rest of the row.
        r.stretch = 1;
        gap();
        r.place(x0, y, inner, ps);
        next(r.size().height());
    }
}

// Tags, each removable at once.
void CardLayouter::tags()
{
    if (!n.processing() && !n.tags().isEmpty()) {
        QList<Group> chips;
        for (int i = 0; i < n.tags().size(); ++i) {
            Row r;
            r.spacing = 2;
            // Tag text is cut at 60% of the window width, not of the card's width, with the whole
            // tag kept as tip.
            r.items << textPiece(n.tags()[i], fontOf(base, Face::tag), c.textSecondary, QStringLiteral("tag"),
                                 int(windowWidth * 0.6))
                    << buttonPiece(QStringLiteral("close"), c.textMuted, 10, kSmallButton, QStringLiteral("removeTag"),
                                   AppTr::t(QStringLiteral("remove")), i);
            // The text shares the tag's index with its remove button, so both name the same entry
            // of tags().
            r.items.first().index = i;
            const QSize s = r.size();
            Group g;
            // Chip padding is 8 px on the left, 4 on the right and 2 above and below, around the
            // text and the button.
            g.size = QSize(8 + s.width() + 4, 2 + s.height() + 2);
            Piece bg = boxPiece(withAlpha(c.border, 0.6), 8, QStringLiteral("tagChip"));
            bg.rect = QRect(QPoint(0, 0), g.size);
            g.pieces << bg;
            r.place(8, 2, s.width(), g.pieces);
            chips << g;
        }
        gap();
        // Chips wrap over as many lines as needed, 6 px apart both ways.
        next(flow(chips, x0, y, inner, 6, 6, ps));
    }
}

// Point badges: actions first.
void CardLayouter::pointBadges()
{
    if (!n.points().isEmpty() && counts.actions + counts.decisions > 0) {
        QList<Group> badges;
        // One Group is reused: each badge overwrites its pieces and size before it is appended by
        // copy.
        Group g;
        if (counts.actions > 0) {
            g.pieces = metaBit(QStringLiteral("check_circle"), NoteCardText::actionsBadge(counts.actions),
                               QColor::fromRgba(AppColors::amber400), base, QStringLiteral("badge"), 0, true, &g.size);
            badges << g;
        }
        if (counts.decisions > 0) {
            g.pieces = metaBit(QStringLiteral("gavel"), NoteCardText::decisionsBadge(counts.decisions),
                               QColor::fromRgba(AppColors::blue400), base, QStringLiteral("badge"), 0, true, &g.size);
            badges << g;
        }
        gap();
        // Actions come first, then decisions, on one line that does not wrap.
        next(line(badges, x0, y, 6, ps));
    }
}

// Where the transcript came from.
void CardLayouter::sourceInfo()
{
    // The first check, told whether there are points, decides whether the row appears at all. The
    // second, with false, decides whether the transcription mode gets a bit of its own.
    if (TranscriptionModeUi::hasSourceInfo(!n.points().isEmpty(), n.transcriptionMode())) {
        QList<Group> bits;
        Group g;
        const QString mode = n.transcriptionMode().value_or(QString());
        if (TranscriptionModeUi::hasSourceInfo(false, n.transcriptionMode())) {
            // Unknown modes fall back to the cloud icon.
            const QString iconName = mode == QLatin1String("speechToText") ? QStringLiteral("smartphone")
                : mode == QLatin1String("whisper")                         ? QStringLiteral("chip")
                                                                           : QStringLiteral("cloud");
            g.pieces = metaBit(iconName, TranscriptionModeUi::labelFor(n.transcriptionMode()), c.textMuted, base,
                               QStringLiteral("source"), 0, false, &g.size);
            bits << g;
        }
        if (!n.points().isEmpty()) {
            g.pieces = metaBit(QStringLiteral("sparkle"), AppTr::t(QStringLiteral("aiExtracted")), accent, base,
                               QStringLiteral("aiExtracted"), 0, false, &g.size);
            bits << g;
        }
        gap();
        next(line(bits, x0, y, 10, ps));
    }
}

// Footer.
void CardLayouter::footer()
{
    const CategoryColor cat = categoryColorFor(n.category());
    QList<Group> items;
    {
        // The category chip always comes first, with 8 px of padding on the left and right and 2
        // px above and below.
        Group g;
        Piece t = textPiece(categoryLabelFor(n.category()), fontOf(base, Face::category), cat.foreground,
                            QStringLiteral("category"));
        g.size = QSize(t.rect.width() + 16, t.rect.height() + 4);
        Piece bg = boxPiece(cat.background, 10);
        bg.rect = QRect(QPoint(0, 0), g.size);
        t.rect.moveTo(8, 2);
        g.pieces << bg << t;
        items << g;
    }
    Group g;
    if (!n.participants().isEmpty()) {
        // Participants are cut at half the window width.
        g.pieces = metaBit(QStringLiteral("people"), NoteCardText::participantsLine(n.participants()), c.textTertiary,
                           base, QStringLiteral("participants"), int(windowWidth * 0.5), false, &g.size);
        items << g;
    }
    if (const auto duration = NoteCardText::durationLabel(n.durationSeconds())) {
        Row r;
        r.spacing = 4;
        Piece wave;
        wave.kind = Piece::Kind::waveform;
        // The waveform's seed is the note's id, or else its title, or else empty.
        wave.seed = n.id() ? *n.id() : n.title().value_or(QString());
        wave.color = withAlpha(cat.foreground, 0.55);
        wave.rect = QRect(0, 0, 14, 10);
        r.items << wave << textPiece(*duration, fontOf(base, Face::meta), c.textMuted, QStringLiteral("duration"));
        items << rowGroup(r);
    }
    // The recording time is preferred over the creation date. With neither, the time bit is still
    // added, with empty text.
    const std::optional<DateTime> &when = n.recordedAt() ? n.recordedAt() : n.createdDate();
    g.pieces = metaBit(QStringLiteral("schedule"), when ? relativeTimeSince(*when, Clock::nowUs()) : QString(),
                       c.textMuted, base, QStringLiteral("time"), 0, false, &g.size);
    items << g;
    gap();
    // Footer items wrap, 10 px apart on a line and 6 px between lines.
    next(flow(items, x0, y, inner, 10, 6, ps));
}

MeetingNoteCard::Layout CardLayouter::build(const MeetingNote &n, bool selectionMode, bool selected, int width,
                                            int windowWidth, const QFont &base)
{
    // The call order is the card's vertical order, since each row starts at the y that the row
    // above left.
    CardLayouter card(n, width, windowWidth, base);
    card.processingRows();
    card.aiChip();
    card.titleRow(selectionMode, selected);
    card.summary();
    card.localOnly();
    card.tags();
    card.pointBadges();
    card.sourceInfo();
    card.footer();
    return card.finish();
}

QList<QFont> CardLayouter::fonts(const QFont &base)
{
    QList<QFont> out;
    // One font per Face, in the enum's order.
    for (int i = 0; i < int(std::size(kFaces)); ++i)
        out << fontOf(base, Face(i));
    return out;
}

} // namespace norvel
