/*
 * Implements the floating round button and the geometry it needs: a default place, snapping to a
 * side edge, the band the shell keeps free above its bottom bar, and a text form for storage. The
 * constructor sizes and masks the widget, watches the parent's resizes and starts reading the
 * stored place. m_position is empty until a place is read or dragged to. Until then position()
 * follows the window through defaultPosition. Drags move the bubble freely; a release snaps and
 * saves it, and a release without a drag opens the sheet for the current mode. placed() fires only
 * when the bubble comes to rest, never during a drag.
 */
#include "presentation/shared/notices/feedback_bubble.h"

#include "core/theme/app_colors.h"
#include "core/theme/platform_appearance.h"
#include "core/utils/preference_keys.h"
#include "core/utils/responsive.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/shell/quick_actions_sheet.h"

#include <QApplication>
#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QResizeEvent>

#include <cmath>

namespace norvel {

namespace {

// Room around the circle for the glow and the grown bubble.
constexpr int kGlowRoom = 16;

// Colours and icon for one mode: a base fill, two ring colours alternated around the rim, and the
// icon name.
struct Palette
{
    QColor base;
    QColor ring1;
    QColor ring2;
    QString icon;
};

Palette paletteOf(FeedbackBubble::Mode mode)
{
    if (mode == FeedbackBubble::Mode::feedback)
        return {QColor(AppColors::indigo500), QColor(AppColors::indigo400), QColor(AppColors::violet400),
                QStringLiteral("chat_bubble")};
    return {QColor(AppColors::amber500), QColor(AppColors::amber400), QColor(AppColors::error),
            QStringLiteral("sparkles")};
}

QString coordinate(double v)
{
    // Whole numbers keep one decimal, for example 12 becomes "12.0". Other values use 17
    // significant digits so parsePosition reads back the same double, for example 12.5 becomes
    // "12.5". The magnitude bound keeps very large integers out of fixed notation.
    return v == std::floor(v) && std::abs(v) < 1e15 ? QString::number(v, 'f', 1) : QString::number(v, 'g', 17);
}

} // namespace

QPointF FeedbackBubble::defaultPosition(QSizeF window, QMarginsF insets)
{
    // Example: a 400 × 800 window with no insets gives (336, 652).
    return {window.width() - diameter - edgeGap, window.height() - insets.bottom() - diameter - bottomBarGap};
}

QPointF FeedbackBubble::snapToEdge(QPointF position, QSizeF window, QMarginsF insets)
{
    const double w = window.width();
    const double h = window.height();
    // The side is chosen by the bubble's centre. In a 400 px window, x 150 (centre 176) snaps left
    // to 12, while x 180 (centre 206) snaps right to 336.
    const double x
        = position.x() + diameter / 2 >= w / 2 ? w - diameter - edgeGap - insets.right() : insets.left() + edgeGap;
    const double top = insets.top() + verticalGap;
    const double bottom = h - insets.bottom() - diameter - verticalGap;
    // A window too low for both gaps keeps the bubble under the top gap.
    const double y = std::max(top, std::min(position.y(), bottom));
    return {x, y};
}

int FeedbackBubble::reservedBand(QPointF position, QSizeF window, double barHeight)
{
    // The side margin of the tabs' column, as the tabs lay themselves out.
    const double maxWidth = Responsive::contentMaxWidth(window);
    const double margin = Responsive::horizontalPadding(window)
        + (std::isfinite(maxWidth) && window.width() > maxWidth ? (window.width() - maxWidth) / 2 : 0);
    // When the centred column leaves 72 px (gap, diameter, clearance) beside it, the bubble fits
    // beside the tabs and no band is needed.
    if (margin >= edgeGap + diameter + clearance)
        return 0;
    // The band reaches from clearance above the bubble's top down to the bar. In an 800 px window
    // with an 80 px bar, the default place at y 652 needs 76. A bubble at y 668 needs 60 and one
    // at 600 needs 128. One at 599 exceeds 76 + 52 and gets 0, being over the content, as does one
    // whose band would be 0 or less.
    const double barTop = window.height() - barHeight;
    const double band = barTop - (position.y() - clearance);
    const double defaultBand = barTop - (defaultPosition(window).y() - clearance);
    if (band <= 0 || band > defaultBand + diameter)
        return 0;
    return int(std::ceil(band));
}

QString FeedbackBubble::formatPosition(QPointF position)
{
    return coordinate(position.x()) + QLatin1Char(',') + coordinate(position.y());
}

std::optional<QPointF> FeedbackBubble::parsePosition(const QString &text)
{
    // Exactly two comma-separated parts are accepted, with spaces allowed around each. "1,2,3" and
    // text without a comma give nothing.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool okX = false;
    bool okY = false;
    const double x = parts[0].trimmed().toDouble(&okX);
    const double y = parts[1].trimmed().toDouble(&okY);
    // Non-numbers and infinities are rejected so a corrupt stored value falls back to the default
    // place.
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return QPointF(x, y);
}

FeedbackBubble::FeedbackBubble(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FeedbackBubble"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // The widget is the 52 px circle plus 16 px of glow room on each side, an 84 px square.
    const int side = int(diameter) + 2 * kGlowRoom;
    setFixedSize(side, side);
    // Only the round part takes taps; the corners stay with what lies below.
    setMask(QRegion(QRect(0, 0, side, side), QRegion::Ellipse));

    // Each pulse step only repaints; scale() reads the pulse value at paint time.
    connect(&m_pulse, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    applyMotionPreference(m_pulse);
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] {
        applyMotionPreference(m_pulse);
        update();
    });
    // The constructor dereferences parent, so a null parent is not allowed. The filter is what
    // lets the bubble follow the shell's resizes.
    parent->installEventFilter(this);
    place();
    // Raised so the bubble stays above the shell's other children.
    raise();
    // The read is asynchronous and holds only a guarded pointer, so the bubble may be destroyed
    // before it finishes.
    unawaited(loadPosition(QPointer<FeedbackBubble>(this)));
}

FeedbackBubble::Mode FeedbackBubble::mode() const
{
    return m_asking ? Mode::feedback : Mode::quickActions;
}

void FeedbackBubble::setAsking(bool asking)
{
    m_asking = asking;
    update();
}

QSizeF FeedbackBubble::windowSize() const
{
    return parentWidget() ? QSizeF(parentWidget()->size()) : QSizeF();
}

QPointF FeedbackBubble::position() const
{
    // With nothing stored or dragged, the default is recomputed for each call, so it follows every
    // window size.
    return m_position.value_or(defaultPosition(windowSize()));
}

double FeedbackBubble::scale() const
{
    // Example: a pulse value of 0.5 gives 1.025; dragging fixes the scale at 1.08 and ignores the
    // pulse.
    return m_dragging ? 1.08 : 1.0 + 0.05 * m_pulse.value();
}

void FeedbackBubble::place()
{
    const QPointF p = position();
    // Positions are the circle's top-left corner, so the widget is shifted by the glow room around
    // it.
    move(int(std::lround(p.x())) - kGlowRoom, int(std::lround(p.y())) - kGlowRoom);
    // Moves during a drag do not announce a new place, so listeners of placed() are not run for
    // every mouse move.
    if (!m_dragging)
        Q_EMIT placed();
}

void FeedbackBubble::refit(QSizeF oldSize)
{
    const QSizeF now = windowSize();
    if (m_position && !now.isEmpty()) {
        // An empty old size means the window was not sized before, or the place was just read, so
        // the place is snapped where it is.
        if (oldSize.isEmpty()) {
            m_position = snapToEdge(*m_position, now);
        } else {
            // Keep the side it was on; only the window's edges moved.
            const bool right = m_position->x() + diameter / 2 >= oldSize.width() / 2;
            // An x of 0 or the full width makes snapToEdge pick the left or right edge again. y is
            // clamped into the new height.
            m_position = snapToEdge(QPointF(right ? now.width() : 0, m_position->y()), now);
        }
    }
    place();
}

bool FeedbackBubble::eventFilter(QObject *watched, QEvent *event)
{
    // Resizes during a drag are ignored; the release snaps against the window as it is then.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !m_dragging)
        refit(QSizeF(static_cast<QResizeEvent *>(event)->oldSize()));
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> FeedbackBubble::loadPosition(QPointer<FeedbackBubble> self)
{
    const std::optional<QString> stored = co_await secureStorage().read(PrefKeys::bubblePosition);
    if (!self)
        co_return;
    // Loaded is set even when nothing was stored or the bubble was already placed.
    self->m_loaded = true;
    const std::optional<QPointF> parsed = stored ? parsePosition(*stored) : std::nullopt;
    // A drag that began meanwhile wins over the stored place.
    if (!parsed || self->m_position || self->m_dragging)
        co_return;
    self->m_position = *parsed;
    // An empty old size makes refit snap the read place in place and clamp it into the current
    // window.
    self->refit(QSizeF());
}

QCoro::Task<void> FeedbackBubble::savePosition(QString text)
{
    // text is taken by value, so it is still alive when the write completes after the caller has
    // returned.
    const std::optional<QString> value = text;
    co_await secureStorage().write(PrefKeys::bubblePosition, value);
}

void FeedbackBubble::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressGlobal = e->globalPosition();
    // The drag start is the current place, default or stored, so the first move continues from
    // where the bubble is drawn.
    m_dragStart = position();
}

void FeedbackBubble::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_pressed)
        return;
    const QPointF delta = e->globalPosition() - m_pressGlobal;
    // Below the platform drag distance the press can still be a tap. Once dragging has begun,
    // small moves are followed too.
    if (!m_dragging && delta.manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // While dragged the place is unsnapped and may leave the edges; snapping waits for the
    // release.
    m_position = m_dragStart + delta;
    place();
    update();
}

void FeedbackBubble::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (!m_dragging) {
        tap();
        return;
    }
    m_position = snapToEdge(position(), windowSize());
    // Dragging is cleared before place() so that it emits placed() for the dropped place.
    m_dragging = false;
    place();
    update();
    // Only a drag is saved; a tap leaves the stored place alone.
    unawaited(savePosition(formatPosition(*m_position)));
}

void FeedbackBubble::tap()
{
    if (mode() == Mode::feedback)
        unawaited(openFeedbackSheet(QPointer<FeedbackBubble>(this)));
    else
        unawaited(openQuickActionsSheet(QPointer<FeedbackBubble>(this)));
}

QCoro::Task<void> FeedbackBubble::openFeedbackSheet(QPointer<FeedbackBubble> self)
{
    // m_sheetOpen keeps a second tap from stacking another sheet on an open one.
    if (!self || self->m_sheetOpen)
        co_return;
    self->m_sheetOpen = true;
    QWidget *context = self.data();
    auto *content = new FeedbackSheet(self->m_sendFeedback);
    // Sending or putting off the feedback is forwarded as this bubble's feedbackAnswered signal.
    connect(content, &FeedbackSheet::answered, self.data(), &FeedbackBubble::feedbackAnswered);
    const BottomSheetOptions options = FeedbackSheet::sheetOptions();
    co_await BottomSheet::show(context, content, options);
    // The sheet can outlive the bubble, so the flag is cleared only if the bubble still exists.
    if (self)
        self->m_sheetOpen = false;
}

QCoro::Task<void> FeedbackBubble::openQuickActionsSheet(QPointer<FeedbackBubble> self)
{
    if (!self || self->m_sheetOpen)
        co_return;
    self->m_sheetOpen = true;
    QWidget *context = self.data();
    QWidget *content = new QuickActionsSheet;
    const BottomSheetOptions options = QuickActionsSheet::sheetOptions();
    const QVariant chosen = co_await BottomSheet::show(context, content, options);
    if (!self)
        co_return;
    self->m_sheetOpen = false;
    // An invalid result means the sheet closed without a choice; otherwise the int is cast back to
    // QuickAction.
    if (chosen.isValid())
        self->runQuickAction(QuickAction(chosen.toInt()));
}

void FeedbackBubble::runQuickAction(QuickAction action)
{
    // "Send feedback" opens the bubble's own feedback sheet; every other action is left to
    // listeners of quickActionChosen.
    if (action == QuickAction::feedback)
        unawaited(openFeedbackSheet(QPointer<FeedbackBubble>(this)));
    else
        Q_EMIT quickActionChosen(action);
}

void FeedbackBubble::paintEvent(QPaintEvent *)
{
    const Palette pal = paletteOf(mode());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double r = diameter / 2 * scale();

    // Glow: stronger and wider while dragged.
    const double blur = m_dragging ? 22 : 14;
    const double spread = m_dragging ? 3 : 1;
    QColor glow = pal.base;
    glow.setAlphaF(m_dragging ? 0.5 : 0.35);
    QColor clear = glow;
    clear.setAlphaF(0);
    // The halo is capped at the widget's half-width. At rest, r 26, spread 1 and blur 14 give 34.
    // Dragged, r 28.08, spread 3 and blur 22 give 42.08, which is capped to 42.
    const double outer = std::min(r + spread + blur / 2, width() / 2.0);
    QRadialGradient halo(centre, outer);
    halo.setColorAt(0, glow);
    // The glow stays solid out to r + spread and then fades to transparent at the outer radius.
    halo.setColorAt((r + spread) / outer, glow);
    halo.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, outer, outer);

    // The two ring colours alternate every quarter turn, starting at 90°.
    QConicalGradient ring(centre, 90);
    ring.setColorAt(0, pal.ring1);
    ring.setColorAt(0.25, pal.ring2);
    ring.setColorAt(0.5, pal.ring1);
    ring.setColorAt(0.75, pal.ring2);
    ring.setColorAt(1, pal.ring1);
    p.setBrush(ring);
    p.drawEllipse(centre, r, r);
    p.setBrush(pal.base);
    // The base disc is inset by 3 px times the scale, so only a thin rim of the ring gradient
    // shows around it.
    p.drawEllipse(centre, r - 3 * scale(), r - 3 * scale());

    const int icon = 22;
    p.drawPixmap(QPointF(centre.x() - icon / 2.0, centre.y() - icon / 2.0),
                 AppIcons::pixmap(pal.icon, QColor::fromRgba(AppColors::white), icon, devicePixelRatioF()));
}

} // namespace norvel
