/*
 * Draws one note as a card whose content is painted rather than built from child widgets, apart
 * from a busy spinner. CardLayouter::build turns the note, selection state, width and font into a
 * Layout of named Pieces with rects. That layout is cached for one width, brightness and language,
 * and it is dropped on setNote and on font or style changes. Paint output goes into a pixmap that
 * is reused until repaintContent runs or the size, pixel ratio, theme or language changes. Hit
 * testing, tooltips, keyboard focus among controls and the text accessors all read the same
 * Pieces, and actions leave through the on* callbacks.
 */
#include "presentation/memories/meeting_note_card.h"

#include "core/l10n/app_tr.h"
#include "core/theme/category_colors.h"
#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/mini_waveform.h"
#include "presentation/memories/card_layouter.h"
#include "presentation/memories/meeting_note_card_accessible.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/busy_spinner.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolTip>

#include <algorithm>
#include <mutex>

namespace norvel {

namespace {

constexpr QRgb kAccent = AppColors::secondary;
constexpr QRgb kSelected = AppColors::primary;

// Five bars 1.6 wide, each vertically centred. The step puts the first bar at the left edge and
// ends the last at the right: a width of 20 gives step (20 - 1.6) / 4 = 4.6, so the bars start at
// x 0, 4.6, 9.2, 13.8 and 18.4.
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

MeetingNoteCard::MeetingNoteCard(QWidget *parent) : QWidget(parent)
{
    static std::once_flag accessible;
    // call_once installs the accessibility factory a single time however many cards are built,
    // even if they are built from several threads.
    std::call_once(accessible, [] { QAccessible::installFactory(MeetingNoteCardAccessible::factory); });
    setObjectName(QStringLiteral("MeetingNoteCard"));
    // Tab focus only: Tab reaches the card, a click does not focus it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        // Flags that the long press has fired, so the release that follows does not also count as
        // a tap.
        m_longPressed = true;
        if (onLongPress)
            onLongPress();
    });
}

MeetingNoteCard::~MeetingNoteCard() = default;

QList<QFont> MeetingNoteCard::fonts(const QFont &base)
{
    return CardLayouter::fonts(base);
}

void MeetingNoteCard::setNote(const MeetingNote &note, bool selectionMode, bool isSelected)
{
    // Skips everything when the note value, selection mode and selected state are unchanged.
    // m_built makes the first call build even if the default note compares equal.
    if (m_built && note.isSameValue(m_note) && selectionMode == m_selectionMode && isSelected == m_selected)
        return;
    m_note = note;
    m_selectionMode = selectionMode;
    m_selected = isSelected;
    m_built = true;
    ++m_builds;
    // Dropping the layout makes the next layoutFor build it again for the new note.
    m_layout.reset();
    // The spinner exists only while the note is processing: it is created when processing starts
    // and deleted when it stops.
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
    // Nothing to announce when no accessibility client is active. Otherwise the name, the selected
    // state and the children are all announced, since setNote may change each of them.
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
        // 400 stands in for the window width when window() returns null.
        const int windowWidth = window() ? window()->width() : 400;
        m_layout = std::make_unique<Layout>(
            CardLayouter::build(m_note, m_selectionMode, m_selected, width, windowWidth, font()));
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
    // -1 when the card has no progress piece; otherwise a value out of 1000, as the paint code
    // scales it.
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
    // Reports 360 as the preferred width and the height the layout needs at that width.
    return QSize(360, heightForWidth(360));
}

void MeetingNoteCard::placeSpinner()
{
    if (!m_spinner)
        return;
    // Moves the spinner to the spinner piece's top-left when the layout has one; the spinner is
    // shown either way.
    if (const Piece *p = findPiece(QStringLiteral("spinner")))
        m_spinner->move(p->rect.topLeft());
    m_spinner->show();
}

void MeetingNoteCard::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A new width means a new layout, and the spinner piece may have moved.
    placeSpinner();
}

void MeetingNoteCard::changeEvent(QEvent *e)
{
    // Font and style changes alter text shaping, so the layout and the painted pixmap are both
    // dropped, and the height may change.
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
        // Consumed in every case, so the base class never shows its own tooltip for the card.
        return true;
    }
    return QWidget::event(e);
}

void MeetingNoteCard::paintEvent(QPaintEvent *)
{
    // A scroll repaints every card in view at every step; the card is drawn once per change and then
    // copied, so shaping its texts is paid once.
    const qreal dpr = devicePixelRatioF();
    // The cache is held in device pixels: a 360 by 120 card at ratio 2 is kept as a 720 by 240
    // pixmap.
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
    // Frees the pixmap's memory while the card is hidden.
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
    // Inset by one pixel so the outer band, which grows by half, stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The border is the band between two fills, which costs far less than stroking the outline.
    const double half = m_selected ? 1.0 : 0.5;
    QPainterPath outer, inner;
    outer.addRoundedRect(r.adjusted(-half, -half, half, half), 16 + half, 16 + half);
    inner.addRoundedRect(r.adjusted(half, half, -half, -half), 16 - half, 16 - half);
    p.fillPath(outer, m_selected ? QColor::fromRgba(kSelected) : c.border);
    p.fillPath(inner, c.surface);
    // The stripe uses the accent while the note is processing, otherwise the category's foreground
    // at 60 percent alpha.
    QColor stripe = QColor::fromRgba(kAccent);
    if (!m_note.processing()) {
        stripe = categoryColorFor(m_note.category()).foreground;
        stripe.setAlphaF(0.6f);
    }
    p.save();
    // Filling the inner path under a 3-pixel clip makes the stripe follow the inner rounded
    // corners.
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
            // Top-aligned pieces start at the rect's top; the others are centred vertically.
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
            // Centres an iconSize square in the piece's rect and asks for a pixmap at the device
            // pixel ratio.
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
                // The gradient always runs indigo to violet from left to right and replaces the
                // piece's fill.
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
    // The ring is part of the cached pixmap, which is why focus changes call repaintContent. It
    // wraps the focused control at radius 6, or the whole card at radius 15 when m_keyControl is
    // -1.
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
        // Cancelling and removing a tag need a note with an id. The tag index must lie within the
        // note's current tags.
        if (m_note.id() && onCancelProcessing)
            onCancelProcessing();
    } else if (control.name == QLatin1String("removeTag")) {
        if (!m_note.id() || control.index >= m_note.tags().size())
            return;
        if (onRemoveTag)
            onRemoveTag(m_note.tags().at(control.index));
    }
}

void MeetingNoteCard::mousePressEvent(QMouseEvent *e)
{
    // Only the left button is handled here; other buttons go to the base class.
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    m_longPressed = false;
    const Piece *p = pieceAt(e->position().toPoint());
    // A press on a control records its name and index and starts no long-press timer.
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
        // exchange clears the pressed control whatever happens next. The control fires only if the
        // release lands on the same name and index, so dragging off it cancels, as with a button.
        const QString name = std::exchange(m_pressedControl, QString());
        const Piece *p = pieceAt(e->position().toPoint());
        if (p && p->control && p->name == name && p->index == m_pressedIndex) {
            const Piece control = *p; // trigger may lay the card out again
            trigger(control);
        }
        return;
    }
    // A tap needs the timer still running, meaning a release before longPressMs, no long press
    // fired, and a release inside the card.
    const bool wasPending = m_longPress.isActive();
    m_longPress.stop();
    if (wasPending && !m_longPressed && rect().contains(e->position().toPoint()) && onTap)
        onTap();
}

QList<const MeetingNoteCard::Piece *> MeetingNoteCard::controls() const
{
    // Pointers into the cached layout. They are invalidated as soon as the layout is rebuilt, so
    // they are used right away.
    QList<const Piece *> out;
    for (const Piece &p : layoutFor(width()).pieces)
        if (p.control)
            out.append(&p);
    return out;
}

QString MeetingNoteCard::focusedControl() const
{
    const auto all = controls();
    // Empty when the card lacks focus or the card itself, index -1, is focused.
    return hasFocus() && m_keyControl >= 0 && m_keyControl < all.size() ? all[m_keyControl]->name : QString();
}

bool MeetingNoteCard::focusNextPrevChild(bool next)
{
    // The card paints its controls, so it walks them itself before the focus moves on.
    const int count = int(controls().size());
    // m_keyControl runs from -1 (the card) to count - 1. With three controls, Tab goes 0, 1, 2,
    // and the next Tab gives 3, so focus leaves the card. Shift+Tab from 0 goes to -1, and one
    // more gives -2 and leaves.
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
    // Entering backwards starts on the last control, so Shift+Tab walks the controls in reverse.
    // With no controls this gives -1.
    m_keyControl = e->reason() == Qt::BacktabFocusReason ? int(controls().size()) - 1 : -1;
    QWidget::focusInEvent(e);
    repaintContent();
}

void MeetingNoteCard::focusOutEvent(QFocusEvent *e)
{
    // Reset so the next entry starts from the card or from the last control again.
    m_keyControl = -1;
    QWidget::focusOutEvent(e);
    repaintContent();
}

void MeetingNoteCard::keyPressEvent(QKeyEvent *e)
{
    // Return, Enter and Space trigger the focused control, or tap the card when the card itself is
    // focused.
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
