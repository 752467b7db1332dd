#include "presentation/memories/meeting_note_card.h"

#include "config/note_providers.h"
#include "config/processing_providers.h"
#include "core/l10n/app_tr.h"
#include "core/theme/category_colors.h"
#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "core/utils/mini_waveform.h"
#include "core/utils/relative_time.h"
#include "core/utils/unawaited.h"
#include "data/models/note_card_text.h"
#include "presentation/shared/app_icons.h"
#include "presentation/shared/busy_spinner.h"
#include "presentation/shared/transcription_mode_ui.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStaticText>
#include <QTextOption>
#include <QToolTip>
#include <QtMath>

#include <algorithm>
#include <mutex>

namespace norvel {

namespace {

constexpr QRgb kAccent = AppColors::secondary;
constexpr QRgb kSelected = AppColors::primary;

// The sizes the card's parts had as widgets, so the painted card keeps their look.
constexpr int kButton = 28; // a tool button around a 20 px icon
constexpr int kSmallButton = 16; // around a 10 px icon
constexpr int kSpacing = 8; // between the card's rows

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

} // namespace

struct MeetingNoteCard::Piece
{
    enum class Kind { text, icon, box, waveform, progress, spinner };
    Kind kind = Kind::text;
    QRect rect;
    QString name; // what tests and tooltips find it by
    int index = 0;
    QString seed; // the waveform's
    QString fullText; // as given
    QStaticText shaped; // text as shaped when measured, so drawing does not shape it again
    QFont font;
    QColor color;
    bool alignTop = false; // else centred on its row
    QString icon;
    int iconSize = 0;
    QColor fill;
    QColor border;
    double borderWidth = 1.0;
    double radius = 0;
    bool gradient = false;
    bool control = false;
    QString tip;
    int value = 0; // progress, 0..1000
};

struct MeetingNoteCard::Layout
{
    int width = -1;
    int height = 0;
    Brightness brightness = Brightness::light;
    QString language; // the UI language its texts were looked up in
    QList<Piece> pieces;
};

namespace {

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
static_assert(std::size(kFaces) == int(Face::title) + 1);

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

// Note text is never markup.
QStaticText shapedText(const QString &s, const QFont &font, int wrapWidth = -1)
{
    QStaticText t(s);
    t.setTextFormat(Qt::PlainText);
    t.setTextWidth(wrapWidth);
    // Left-aligned in every script, as the card's rows are: a right-to-left title keeps its place.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    // A word longer than the line (a pasted link, a title without blanks) breaks where it must.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    t.setTextOption(option);
    t.prepare(QTransform(), font);
    return t;
}

Piece textPiece(const QString &s, const QFont &font, const QColor &color, const QString &name, int maxWidth = 0)
{
    Piece p;
    p.kind = Piece::Kind::text;
    p.name = name;
    p.fullText = s;
    p.font = font;
    p.color = color;
    const QFontMetrics fm(font);
    p.shaped = shapedText(s, font);
    if (maxWidth > 0 && p.shaped.size().width() > maxWidth) {
        p.shaped = shapedText(fm.elidedText(s, Qt::ElideRight, maxWidth), font);
        p.tip = s;
    }
    p.rect = QRect(0, 0, qCeil(p.shaped.size().width()), fm.height());
    return p;
}

// A text wrapped at width; its height is that of all its lines.
Piece wrappedPiece(const QString &s, const QFont &font, const QColor &color, const QString &name, int width)
{
    Piece p;
    p.kind = Piece::Kind::text;
    p.name = name;
    p.fullText = s;
    p.font = font;
    p.color = color;
    p.alignTop = true;
    p.shaped = shapedText(s, font, width);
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
    p.rect = QRect(0, 0, std::max(box, size), std::max(box, size));
    return p;
}

Piece buttonPiece(const QString &icon, const QColor &color, int iconSize, int box, const QString &name,
                  const QString &tip, int index = 0)
{
    Piece p = iconPiece(icon, color, iconSize, box, name);
    p.control = true;
    p.tip = tip;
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
        int extra = stretch >= 0 ? std::max(0, width - s.width()) : 0;
        for (int i = 0; i < items.size(); ++i) {
            Piece p = items[i];
            int w = p.rect.width();
            if (i == stretch)
                w += extra;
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
    const QMargins m = badge ? QMargins(6, 2, 6, 2) : QMargins();
    const QSize inner = r.size();
    *size = QSize(inner.width() + m.left() + m.right(), inner.height() + m.top() + m.bottom());
    QList<Piece> out;
    if (badge) {
        Piece bg = boxPiece(withAlpha(color, 0.1), 6, QStringLiteral("badgeBox"));
        bg.rect = QRect(QPoint(0, 0), *size);
        out << bg;
    }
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
    for (Piece p : g.pieces) {
        p.rect.translate(at);
        out << p;
    }
}

// Places groups left to right and wraps; returns the height used.
int flow(const QList<Group> &groups, int x0, int y0, int width, int hSpacing, int vSpacing, QList<Piece> &out)
{
    int x = x0, y = y0, line = 0;
    for (const Group &g : groups) {
        if (x > x0 && x + g.size.width() > x0 + width) {
            x = x0;
            y += line + vSpacing;
            line = 0;
        }
        append(out, g, QPoint(x, y));
        x += g.size.width() + hSpacing;
        line = std::max(line, g.size.height());
    }
    return y + line - y0;
}

Group rowGroup(const Row &r)
{
    Group g;
    g.size = r.size();
    r.place(0, 0, g.size.width(), g.pieces);
    return g;
}

// Lays the card out at a width, as its widgets used to lay themselves out: row after row, top to
// bottom, kSpacing apart.
class CardLayouter
{
public:
    CardLayouter(const MeetingNote &n, int width, int windowWidth, const QFont &base)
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
        out.width = width;
        out.brightness = ThemeController::instance().current().brightness;
        out.language = AppTr::currentLanguage();
    }

    void processingRows();
    void aiChip();
    void titleRow(bool selectionMode, bool selected);
    void summary();
    void localOnly();
    void tags();
    void pointBadges();
    void sourceInfo();
    void footer();

    MeetingNoteCard::Layout finish()
    {
        out.height = y + margins.bottom();
        return std::move(out);
    }

private:
    void next(int h)
    {
        y += h;
        first = false;
    }
    void gap()
    {
        if (!first)
            y += kSpacing;
    }

    const MeetingNote &n;
    const int windowWidth;
    const QFont &base;
    const EchoColors &c;
    const QColor accent;
    const NoteCardText::PointCounts counts;
    const QMargins margins;
    const int x0;
    const int inner;
    int y;
    bool first = true;
    MeetingNoteCard::Layout out;
    QList<Piece> &ps = out.pieces;
};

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
        r.stretch = 1;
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
            bar.value = int(std::clamp(*n.processingProgress(), 0.0, 1.0) * 1000);
            bar.rect = QRect(x0, y, inner, 3);
            ps << bar;
            next(3);
        }
    } else if (n.processingStage() && !n.processingStage()->isEmpty()) {
        // A finished job's failure, time-out or cancellation, whole: its reason often says what to do next.
        constexpr int iconSize = 14, spacing = 6;
        Piece icon = iconPiece(n.processingCancelled() ? QStringLiteral("block") : QStringLiteral("error"),
                               c.textTertiary, iconSize);
        Piece text = wrappedPiece(*n.processingStage(), fontOf(base, Face::stage), c.textTertiary,
                                  QStringLiteral("stage"), std::max(1, inner - iconSize - spacing));
        const int lineH = QFontMetrics(text.font).height();
        gap();
        icon.rect.moveTo(x0, y + std::max(0, (lineH - iconSize) / 2));
        text.rect.moveTo(x0 + iconSize + spacing, y);
        ps << icon << text;
        next(std::max(text.rect.height(), iconSize));
    }
}

// AI chip.
void CardLayouter::aiChip()
{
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
    t.rect.moveTo(x, y + (h - titleH) / 2);
    ps << t;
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
        const int h = std::min(s.rect.height(), QFontMetrics(s.font).lineSpacing() * 2);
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
            r.items << textPiece(n.tags()[i], fontOf(base, Face::tag), c.textSecondary, QStringLiteral("tag"),
                                 int(windowWidth * 0.6))
                    << buttonPiece(QStringLiteral("close"), c.textMuted, 10, kSmallButton, QStringLiteral("removeTag"),
                                   AppTr::t(QStringLiteral("remove")), i);
            r.items.first().index = i;
            const QSize s = r.size();
            Group g;
            g.size = QSize(8 + s.width() + 4, 2 + s.height() + 2);
            Piece bg = boxPiece(withAlpha(c.border, 0.6), 8, QStringLiteral("tagChip"));
            bg.rect = QRect(QPoint(0, 0), g.size);
            g.pieces << bg;
            r.place(8, 2, s.width(), g.pieces);
            chips << g;
        }
        gap();
        next(flow(chips, x0, y, inner, 6, 6, ps));
    }
}

// Point badges: actions first.
void CardLayouter::pointBadges()
{
    if (!n.points().isEmpty() && counts.actions + counts.decisions > 0) {
        QList<Group> badges;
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
        int h = 0;
        for (const Group &b : badges)
            h = std::max(h, b.size.height());
        gap();
        int x = x0;
        for (const Group &b : badges) {
            append(ps, b, QPoint(x, y + (h - b.size.height()) / 2));
            x += b.size.width() + 6;
        }
        next(h);
    }
}

// Where the transcript came from.
void CardLayouter::sourceInfo()
{
    if (TranscriptionModeUi::hasSourceInfo(!n.points().isEmpty(), n.transcriptionMode())) {
        QList<Group> bits;
        Group g;
        const QString mode = n.transcriptionMode().value_or(QString());
        if (TranscriptionModeUi::hasSourceInfo(false, n.transcriptionMode())) {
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
        int h = 0;
        for (const Group &b : bits)
            h = std::max(h, b.size.height());
        gap();
        int x = x0;
        for (const Group &b : bits) {
            append(ps, b, QPoint(x, y + (h - b.size.height()) / 2));
            x += b.size.width() + 10;
        }
        next(h);
    }
}

// Footer.
void CardLayouter::footer()
{
    const CategoryColor cat = categoryColorFor(n.category());
    QList<Group> items;
    {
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
        g.pieces = metaBit(QStringLiteral("people"), NoteCardText::participantsLine(n.participants()), c.textTertiary,
                           base, QStringLiteral("participants"), int(windowWidth * 0.5), false, &g.size);
        items << g;
    }
    if (const auto duration = NoteCardText::durationLabel(n.durationSeconds())) {
        Row r;
        r.spacing = 4;
        Piece wave;
        wave.kind = Piece::Kind::waveform;
        wave.seed = n.id() ? *n.id() : n.title().value_or(QString());
        wave.color = withAlpha(cat.foreground, 0.55);
        wave.rect = QRect(0, 0, 14, 10);
        r.items << wave << textPiece(*duration, fontOf(base, Face::meta), c.textMuted, QStringLiteral("duration"));
        items << rowGroup(r);
    }
    const std::optional<DateTime> &when = n.recordedAt() ? n.recordedAt() : n.createdDate();
    g.pieces = metaBit(QStringLiteral("schedule"), when ? relativeTimeSince(*when, Clock::nowUs()) : QString(),
                       c.textMuted, base, QStringLiteral("time"), 0, false, &g.size);
    items << g;
    gap();
    next(flow(items, x0, y, inner, 10, 6, ps));
}

MeetingNoteCard::Layout buildLayout(const MeetingNote &n, bool selectionMode, bool selected, int width, int windowWidth,
                                    const QFont &base)
{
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

void paintWaveform(QPainter &p, const QRect &r, const QString &seed, const QColor &color)
{
    const auto bytes = MiniWaveform::bytes(seed);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double barW = 1.6;
    const double step = (r.width() - barW) / 4.0;
    for (int i = 0; i < 5; ++i) {
        const double h = MiniWaveform::heightFactor(bytes[i]) * r.height();
        p.drawRoundedRect(QRectF(r.x() + i * step, r.y() + (r.height() - h) / 2.0, barW, h), 1, 1);
    }
}

} // namespace

// One control the card paints, as assistive technology sees it: a button that presses like a click;
// the pin and star are toggle buttons.
class CardControlAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CardControlAccessible(MeetingNoteCard *card, int index) : m_card(card), m_index(index) { }

    bool isValid() const override { return piece() != nullptr; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_card ? m_card->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_card.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override { }
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text t) const override
    {
        const MeetingNoteCard::Piece *p = piece();
        if (!p)
            return {};
        if (t == QAccessible::Name)
            return p->tip;
        if (t == QAccessible::Description && p->name == QLatin1String("removeTag")
            && p->index < m_card->m_note.tags().size())
            return m_card->m_note.tags().at(p->index);
        return {};
    }

    QRect rect() const override
    {
        const MeetingNoteCard::Piece *p = piece();
        return p ? QRect(m_card->mapToGlobal(p->rect.topLeft()), p->rect.size()) : QRect();
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        const MeetingNoteCard::Piece *p = piece();
        if (!p) {
            st.invalid = true;
            return st;
        }
        st.focusable = true;
        st.focused = m_card->hasFocus() && m_card->m_keyControl == m_index;
        if (p->name == QLatin1String("pinToggle") || p->name == QLatin1String("starToggle")) {
            st.checkable = true;
            st.checked = p->name == QLatin1String("pinToggle") ? m_card->m_note.pinned() : m_card->m_note.starred();
        }
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &name) override
    {
        const MeetingNoteCard::Piece *p = piece();
        if (p && name == pressAction()) {
            const MeetingNoteCard::Piece control = *p; // trigger may lay the card out again
            m_card->trigger(control);
        }
    }

private:
    const MeetingNoteCard::Piece *piece() const
    {
        if (!m_card)
            return nullptr;
        const auto all = m_card->controls();
        return m_index < all.size() ? all[m_index] : nullptr;
    }

    QPointer<MeetingNoteCard> m_card;
    int m_index;
};

// The painted card as one button named by its title, with one child per control it paints.
class MeetingNoteCardAccessible : public QAccessibleWidget
{
public:
    explicit MeetingNoteCardAccessible(MeetingNoteCard *card) : QAccessibleWidget(card, QAccessible::Button) { }
    ~MeetingNoteCardAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    MeetingNoteCard *card() const { return static_cast<MeetingNoteCard *>(widget()); }

    // The spinner child widget is decoration: only the painted controls are children.
    int childCount() const override { return int(card()->controls().size()); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto id = m_children.value(index))
            return QAccessible::accessibleInterface(id);
        auto *c = new CardControlAccessible(card(), index);
        m_children.insert(index, QAccessible::registerAccessibleInterface(c));
        return c;
    }

    int indexOfChild(const QAccessibleInterface *c) const override
    {
        for (auto it = m_children.cbegin(); it != m_children.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == c)
                return it.key() < childCount() ? it.key() : -1;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = card()->mapFromGlobal(QPoint(x, y));
        const auto all = card()->controls();
        for (int i = 0; i < all.size(); ++i)
            if (all[i]->rect.contains(at))
                return child(i);
        return nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return card()->m_note.title() ? *card()->m_note.title() : AppTr::t(QStringLiteral("untitledMeeting"));
        // The rest of what the card paints, so a screen reader reads the chip, badges and footer too.
        if (t == QAccessible::Description)
            return card()->shownTexts().join(QStringLiteral(", "));
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        if (card()->m_selectionMode) {
            st.selectable = true;
            st.selected = card()->m_selected;
        }
        return st;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && card()->onTap)
            card()->onTap();
    }

private:
    mutable QHash<int, QAccessible::Id> m_children;
};

namespace {

QAccessibleInterface *cardAccessible(const QString &, QObject *object)
{
    if (auto *card = qobject_cast<MeetingNoteCard *>(object))
        return new MeetingNoteCardAccessible(card);
    return nullptr;
}

} // namespace

MeetingNoteCard::MeetingNoteCard(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container)
{
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(cardAccessible); });
    setObjectName(QStringLiteral("MeetingNoteCard"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        if (onLongPress)
            onLongPress();
    });
}

MeetingNoteCard::~MeetingNoteCard() = default;

QList<QFont> MeetingNoteCard::fonts(const QFont &base)
{
    QList<QFont> out;
    for (int i = 0; i < int(std::size(kFaces)); ++i)
        out << fontOf(base, Face(i));
    return out;
}

void MeetingNoteCard::setNote(const MeetingNote &note, bool selectionMode, bool isSelected)
{
    if (m_built && note.isSameValue(m_note) && selectionMode == m_selectionMode && isSelected == m_selected)
        return;
    m_note = note;
    m_selectionMode = selectionMode;
    m_selected = isSelected;
    m_built = true;
    ++m_builds;
    m_layout.reset();
    if (note.processing() && !m_spinner)
        m_spinner = new BusySpinner(this, 14, QColor::fromRgba(kAccent));
    else if (!note.processing() && m_spinner)
        delete m_spinner;
    placeSpinner();
    updateGeometry();
    repaintContent();
    notifyAccessibility();
}

void MeetingNoteCard::notifyAccessibility()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent name(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent state(this, changed);
    QAccessible::updateAccessibility(&state);
    QAccessibleEvent children(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&children);
}

const MeetingNoteCard::Layout &MeetingNoteCard::layoutFor(int width) const
{
    const Brightness brightness = ThemeController::instance().current().brightness;
    // A live switch of the theme or the UI language lays the card out again with its colours and texts.
    if (!m_layout || m_layout->width != width || m_layout->brightness != brightness
        || m_layout->language != AppTr::currentLanguage()) {
        const int windowWidth = window() ? window()->width() : 400;
        m_layout
            = std::make_unique<Layout>(buildLayout(m_note, m_selectionMode, m_selected, width, windowWidth, font()));
    }
    return *m_layout;
}

const MeetingNoteCard::Piece *MeetingNoteCard::findPiece(const QString &name, int index) const
{
    int seen = 0;
    for (const Piece &p : layoutFor(width()).pieces)
        if (p.name == name && seen++ == index)
            return &p;
    return nullptr;
}

const MeetingNoteCard::Piece *MeetingNoteCard::pieceAt(const QPoint &pos) const
{
    const Piece *hit = nullptr;
    for (const Piece &p : layoutFor(width()).pieces)
        if ((p.control || !p.tip.isEmpty()) && p.rect.contains(pos))
            hit = &p;
    return hit;
}

QString MeetingNoteCard::textOf(const QString &name) const
{
    const Piece *p = findPiece(name);
    return p ? p->fullText : QString();
}

QStringList MeetingNoteCard::textsOf(const QString &name) const
{
    QStringList out;
    for (const Piece &p : layoutFor(width()).pieces)
        if (p.name == name)
            out << p.fullText;
    return out;
}

QStringList MeetingNoteCard::shownTexts() const
{
    QStringList out;
    for (const Piece &p : layoutFor(width()).pieces)
        if (p.kind == Piece::Kind::text && p.name != QLatin1String("title") && !p.fullText.isEmpty())
            out << p.fullText;
    return out;
}

QString MeetingNoteCard::titleText() const
{
    return textOf(QStringLiteral("title"));
}
QString MeetingNoteCard::stageText() const
{
    return textOf(QStringLiteral("stage"));
}
QString MeetingNoteCard::aiChipText() const
{
    return textOf(QStringLiteral("aiChip"));
}
QStringList MeetingNoteCard::badgeTexts() const
{
    return textsOf(QStringLiteral("badge"));
}
QString MeetingNoteCard::participantsText() const
{
    return textOf(QStringLiteral("participants"));
}
QString MeetingNoteCard::durationText() const
{
    return textOf(QStringLiteral("duration"));
}
QString MeetingNoteCard::timeText() const
{
    return textOf(QStringLiteral("time"));
}
QString MeetingNoteCard::categoryText() const
{
    return textOf(QStringLiteral("category"));
}
QStringList MeetingNoteCard::tagTexts() const
{
    return textsOf(QStringLiteral("tag"));
}
bool MeetingNoteCard::hasSummary() const
{
    return findPiece(QStringLiteral("summary"));
}
int MeetingNoteCard::progressValue() const
{
    const Piece *p = findPiece(QStringLiteral("progress"));
    return p ? p->value : -1;
}
QRect MeetingNoteCard::controlRect(const QString &name, int index) const
{
    const Piece *p = findPiece(name, index);
    return p ? p->rect : QRect();
}

int MeetingNoteCard::heightForWidth(int w) const
{
    return layoutFor(w).height;
}

QSize MeetingNoteCard::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

void MeetingNoteCard::placeSpinner()
{
    if (!m_spinner)
        return;
    if (const Piece *p = findPiece(QStringLiteral("spinner")))
        m_spinner->move(p->rect.topLeft());
    m_spinner->show();
}

void MeetingNoteCard::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeSpinner();
}

void MeetingNoteCard::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        m_layout.reset();
        m_renderedFresh = false;
        updateGeometry();
    }
    QWidget::changeEvent(e);
}

bool MeetingNoteCard::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const Piece *p = pieceAt(help->pos());
        if (p && !p->tip.isEmpty())
            QToolTip::showText(help->globalPos(), p->tip, this, p->rect);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void MeetingNoteCard::paintEvent(QPaintEvent *)
{
    // A scroll repaints every card in view at every step; the card is drawn once per change and then
    // copied, so shaping its texts is paid once.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    const Brightness brightness = ThemeController::instance().current().brightness;
    const QString language = AppTr::currentLanguage();
    if (!m_renderedFresh || m_rendered.size() != pixels || m_rendered.devicePixelRatio() != dpr
        || m_renderedBrightness != brightness || m_renderedLanguage != language) {
        m_rendered = QPixmap(pixels);
        m_rendered.setDevicePixelRatio(dpr);
        m_rendered.fill(Qt::transparent);
        QPainter p(&m_rendered);
        paintContent(p);
        m_renderedFresh = true;
        m_renderedBrightness = brightness;
        m_renderedLanguage = language;
    }
    QPainter(this).drawPixmap(0, 0, m_rendered);
}

void MeetingNoteCard::hideEvent(QHideEvent *e)
{
    m_rendered = QPixmap(); // out of view: drawn again when shown
    m_renderedFresh = false;
    QWidget::hideEvent(e);
}

void MeetingNoteCard::repaintContent()
{
    m_renderedFresh = false;
    update();
}

void MeetingNoteCard::paintContent(QPainter &p)
{
    const EchoColors &c = colors();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The border is the band between two fills, which costs far less than stroking the outline.
    const double half = m_selected ? 1.0 : 0.5;
    QPainterPath outer, inner;
    outer.addRoundedRect(r.adjusted(-half, -half, half, half), 16 + half, 16 + half);
    inner.addRoundedRect(r.adjusted(half, half, -half, -half), 16 - half, 16 - half);
    p.fillPath(outer, m_selected ? QColor::fromRgba(kSelected) : c.border);
    p.fillPath(inner, c.surface);
    const QColor stripe = m_note.processing() ? QColor::fromRgba(kAccent)
                                              : withAlpha(categoryColorFor(m_note.category()).foreground, 0.6);
    p.save();
    p.setClipRect(QRectF(r.left(), r.top(), 3, r.height()));
    p.fillPath(inner, stripe);
    p.restore();

    const qreal dpr = devicePixelRatioF();
    for (const Piece &piece : layoutFor(width()).pieces) {
        switch (piece.kind) {
        case Piece::Kind::text: {
            p.setFont(piece.font);
            p.setPen(piece.color);
            const QSizeF size = piece.shaped.size();
            // The summary stops after two lines; a stage text at the edge of a narrow row.
            const bool clip = size.width() > piece.rect.width() + 0.5 || size.height() > piece.rect.height() + 0.5;
            if (clip) {
                p.save();
                p.setClipRect(piece.rect);
            }
            const QPointF at(piece.rect.x(),
                             piece.alignTop ? piece.rect.y()
                                            : piece.rect.y() + (piece.rect.height() - size.height()) / 2.0);
            p.drawStaticText(at, piece.shaped);
            if (clip)
                p.restore();
            break;
        }
        case Piece::Kind::icon: {
            const QRect box = piece.rect;
            const QRect at(box.x() + (box.width() - piece.iconSize) / 2, box.y() + (box.height() - piece.iconSize) / 2,
                           piece.iconSize, piece.iconSize);
            p.drawPixmap(at, AppIcons::pixmap(piece.icon, piece.color, piece.iconSize, dpr));
            break;
        }
        case Piece::Kind::box: {
            QPainterPath path;
            const QRectF b
                = piece.border.isValid() ? QRectF(piece.rect).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(piece.rect);
            path.addRoundedRect(b, piece.radius, piece.radius);
            if (piece.gradient) {
                QLinearGradient g(b.topLeft(), b.topRight());
                g.setColorAt(0, QColor::fromRgba(AppColors::indigo50));
                g.setColorAt(1, QColor::fromRgba(AppColors::violet50));
                p.fillPath(path, g);
            } else {
                p.fillPath(path, piece.fill);
            }
            if (piece.border.isValid()) {
                p.setPen(QPen(piece.border, piece.borderWidth));
                p.setBrush(Qt::NoBrush);
                p.drawPath(path);
            }
            break;
        }
        case Piece::Kind::waveform:
            paintWaveform(p, piece.rect, piece.seed, piece.color);
            break;
        case Piece::Kind::progress:
            p.fillRect(piece.rect, piece.fill);
            p.fillRect(
                QRect(piece.rect.x(), piece.rect.y(), piece.rect.width() * piece.value / 1000, piece.rect.height()),
                piece.color);
            break;
        case Piece::Kind::spinner:
            break; // a child widget turns there
        }
    }
    if (hasFocus()) {
        const auto all = controls();
        const QRectF ring = m_keyControl >= 0 && m_keyControl < all.size()
            ? QRectF(all[m_keyControl]->rect).adjusted(-1.5, -1.5, 1.5, 1.5)
            : r.adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(QColor::fromRgba(kSelected), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(ring, m_keyControl >= 0 ? 6 : 15, m_keyControl >= 0 ? 6 : 15);
    }
}

void MeetingNoteCard::trigger(const Piece &control)
{
    if (control.name == QLatin1String("pinToggle")) {
        if (onPinToggle)
            onPinToggle();
    } else if (control.name == QLatin1String("starToggle")) {
        if (onStarToggle)
            onStarToggle();
    } else if (control.name == QLatin1String("cancelProcessing")) {
        if (m_note.id())
            m_container.read(backgroundProcessingProvider).cancel(*m_note.id());
    } else if (control.name == QLatin1String("removeTag")) {
        if (!m_note.id() || control.index >= m_note.tags().size())
            return;
        const QString tag = m_note.tags().at(control.index);
        QStringList rest = m_note.tags();
        rest.removeAll(tag);
        unawaited(m_container.read(meetingNotesProvider).updateNote(*m_note.id(), MeetingNote::Changes{.tags = rest}));
    }
}

void MeetingNoteCard::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    m_longPressed = false;
    const Piece *p = pieceAt(e->position().toPoint());
    if (p && p->control) {
        // A control takes the click, as a button on the card would.
        m_pressedControl = p->name;
        m_pressedIndex = p->index;
        return;
    }
    m_pressedControl.clear();
    m_longPress.start();
}

void MeetingNoteCard::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(e);
    if (!m_pressedControl.isEmpty()) {
        const QString name = std::exchange(m_pressedControl, QString());
        const Piece *p = pieceAt(e->position().toPoint());
        if (p && p->control && p->name == name && p->index == m_pressedIndex) {
            const Piece control = *p; // trigger may lay the card out again
            trigger(control);
        }
        return;
    }
    const bool wasPending = m_longPress.isActive();
    m_longPress.stop();
    if (wasPending && !m_longPressed && rect().contains(e->position().toPoint()) && onTap)
        onTap();
}

QList<const MeetingNoteCard::Piece *> MeetingNoteCard::controls() const
{
    QList<const Piece *> out;
    for (const Piece &p : layoutFor(width()).pieces)
        if (p.control)
            out.append(&p);
    return out;
}

QString MeetingNoteCard::focusedControl() const
{
    const auto all = controls();
    return hasFocus() && m_keyControl >= 0 && m_keyControl < all.size() ? all[m_keyControl]->name : QString();
}

bool MeetingNoteCard::focusNextPrevChild(bool next)
{
    // The card paints its controls, so it walks them itself before the focus moves on.
    const int count = int(controls().size());
    const int to = m_keyControl + (next ? 1 : -1);
    if (hasFocus() && to >= -1 && to < count) {
        m_keyControl = to;
        repaintContent();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void MeetingNoteCard::focusInEvent(QFocusEvent *e)
{
    m_keyControl = e->reason() == Qt::BacktabFocusReason ? int(controls().size()) - 1 : -1;
    QWidget::focusInEvent(e);
    repaintContent();
}

void MeetingNoteCard::focusOutEvent(QFocusEvent *e)
{
    m_keyControl = -1;
    QWidget::focusOutEvent(e);
    repaintContent();
}

void MeetingNoteCard::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        const auto all = controls();
        if (m_keyControl >= 0 && m_keyControl < all.size()) {
            const Piece control = *all[m_keyControl]; // trigger may lay the card out again
            trigger(control);
        } else if (onTap) {
            onTap();
        }
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace norvel
