/*
 * Shades a whole window except a cut-out around the current step's control, with the step's text
 * on a card beside it and a skip button in a corner. The constructor builds the card and button,
 * filters events on the window and on the whole application, then shows the first step. Each
 * completed click moves to the next step, and after the last step, or on skip, finish() runs the
 * matching callback once. showStep() sets the texts and calls relayout(), which places the card
 * and button from highlightRect(), and paintEvent() cuts highlightPath() out of the shade.
 * m_finished turns off next(), skip() and the filter, and makes current() pass over an overlay
 * that is being deleted.
 */
#include "presentation/shared/shell/tour_overlay.h"

#include "core/theme/app_colors.h"
#include "services/tutorial_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {
// Padding inside the text card; cornerRadius rounds rectangular cut-outs.
constexpr int textPadH = 20;
constexpr int textPadV = 10;
constexpr double cornerRadius = 8;

// Sizes in pixels rather than points, so the text keeps the same pixel height at any screen
// resolution.
QFont pixelFont(int px, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}
} // namespace

TourOverlay::TourOverlay(QWidget *window, QList<TourTarget> steps, const QString &skipLabel,
                         std::function<void()> onDone, std::function<void()> onSkip)
    : QWidget(window), m_steps(std::move(steps)), m_onDone(std::move(onDone)), m_onSkip(std::move(onSkip))
{
    setObjectName(QStringLiteral("TourOverlay"));
    // Closing the overlay deletes it; finish() deletes it too, through deleteLater().
    setAttribute(Qt::WA_DeleteOnClose);
    // Lets the overlay take keyboard focus, which the constructor gives it at the end.
    setFocusPolicy(Qt::StrongFocus);

    m_text = new QWidget(this);
    m_text->setObjectName(QStringLiteral("tourText"));
    // Clicks on the card go through to the overlay, so clicking the text advances the tour like
    // any other click.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // On a card of its own: over the bare shade, the page's texts showed through between the lines.
    m_text->setAttribute(Qt::WA_StyledBackground);
    m_text->setStyleSheet(QStringLiteral("#tourText { background: %1; border: 1px solid %2; border-radius: 16px; }")
                              .arg(AppColors::css(AppColors::zinc900), AppColors::cssRgba(AppColors::white, 38)));
    auto *textLayout = new QVBoxLayout(m_text);
    textLayout->setContentsMargins(textPadH, textPadV, textPadH, textPadV);
    textLayout->setSpacing(8);
    m_title = new QLabel(m_text);
    // Step texts are shown as they are, never read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(pixelFont(20, QFont::Bold));
    m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppColors::css(AppColors::white)));
    m_description = new QLabel(m_text);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setFont(pixelFont(17, QFont::Normal));
    m_description->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(AppColors::cssRgba(AppColors::white, 179)));
    textLayout->addWidget(m_title);
    textLayout->addWidget(m_description);

    m_skip = new QPushButton(skipLabel, this);
    m_skip->setObjectName(QStringLiteral("tourSkip"));
    m_skip->setFlat(true);
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skip->setFont(pixelFont(17, QFont::Medium));
    m_skip->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px 16px; }")
            .arg(AppColors::cssRgba(AppColors::white, 179)));
    // The button is a child, so its own press and release do not reach the overlay's mouse
    // handlers and do not also advance the tour.
    connect(m_skip, &QPushButton::clicked, this, &TourOverlay::skip);

    // The window filter tracks resizes and layout changes; the application filter sees key events
    // sent to any widget.
    window->installEventFilter(this);
    qApp->installEventFilter(this);
    setGeometry(window->rect());
    // Steps must not be empty: step() reads m_steps.at(m_step), starting at 0, and the text and
    // layout are set before the first paint.
    showStep();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

TourOverlay::~TourOverlay()
{
    // Covers an overlay destroyed without finish(), for example closed with its window, so the
    // application filter does not outlive it.
    qApp->removeEventFilter(this);
}

void TourOverlay::install()
{
    // The presenter drops a tour without calling its callbacks when the context is not a widget.
    TutorialService::setPresenter([](QObject *context, QList<TourTarget> steps, QString skipLabel,
                                     std::function<void()> onDone, std::function<void()> onSkip) {
        auto *w = qobject_cast<QWidget *>(context);
        if (!w)
            return;
        QWidget *win = w->window();
        // A second tour asked for while one is unfinished on the same window is dropped, and
        // neither of its callbacks runs.
        if (current(win))
            return; // one tour at a time
        // The window becomes the parent and owner; the overlay deletes itself when it finishes.
        new TourOverlay(win, std::move(steps), skipLabel, std::move(onDone), std::move(onSkip));
    });
}

TourOverlay *TourOverlay::current(const QWidget *window)
{
    if (!window)
        return nullptr;
    // Overlays are always created as direct children of the window; finished ones stay until
    // deleteLater() runs, so they are skipped.
    for (auto *o : window->findChildren<TourOverlay *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!o->m_finished)
            return o;
    }
    return nullptr;
}

QRectF TourOverlay::highlightRect() const
{
    // The anchor is looked up on every call, so a control that is hidden or gone gives an empty
    // rect: the whole window is shaded and the card is centred.
    auto *control = qobject_cast<QWidget *>(TutorialKeys::control(step().anchor));
    if (!control || !control->isVisible())
        return {};
    // The overlay covers its parent's rect from (0, 0), so the parent's coordinates are the
    // overlay's.
    const QRect r(control->mapTo(parentWidget(), QPoint(0, 0)), control->size());
    QRectF area = QRectF(r).adjusted(-highlightPadding, -highlightPadding, highlightPadding, highlightPadding);
    // A circle is the square around the larger side plus padding: a 40×24 control gives d = 40 +
    // 20 = 60, a 60×60 square centred on the control.
    if (step().shape == TourShape::circle) {
        const double d = std::max(r.width(), r.height()) + 2.0 * highlightPadding;
        area = QRectF(0, 0, d, d);
        area.moveCenter(QRectF(r).center());
    }
    return area;
}

QPainterPath TourOverlay::highlightPath() const
{
    QPainterPath p;
    const QRectF r = highlightRect();
    if (r.isEmpty())
        return p;
    if (step().shape == TourShape::circle)
        p.addEllipse(r);
    else
        p.addRoundedRect(r, cornerRadius, cornerRadius);
    return p;
}

void TourOverlay::showStep()
{
    m_title->setText(step().title);
    m_description->setText(step().description);
    relayout();
    update();
}

void TourOverlay::relayout()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    // The card is at most 560 wide, otherwise the window width less both margins: a 400-wide
    // window gives 376.
    const int w = std::min(width() - 2 * cardMargin, 560);
    m_text->setFixedWidth(w);
    m_text->adjustSize();
    // Word-wrapped labels report height for a given width; when the layout gives none (not above
    // 0), the size hint is used.
    const int h = m_text->heightForWidth(w) > 0 ? m_text->heightForWidth(w) : m_text->sizeHint().height();
    const QRectF hl = highlightRect();
    int x = (width() - w) / 2;
    int y = (height() - h) / 2;
    if (!hl.isEmpty()) {
        // The card is centred under or over the cut-out and clamped between the margins. In a
        // 1000-wide window with a 560-wide card and the cut-out centred at x = 100, 100 − 280 =
        // −180 becomes 12. max() keeps the upper bound at least cardMargin when the card is nearly
        // as wide as the window.
        x = std::clamp(int(hl.center().x()) - w / 2, cardMargin, std::max(cardMargin, width() - w - cardMargin));
        y = step().side == TourTextSide::above ? int(hl.top()) - h - cardMargin : int(hl.bottom()) + cardMargin;
        // Kept inside the window even if that puts the card over the cut-out.
        y = std::clamp(y, 0, std::max(0, height() - h));
    }
    m_text->setGeometry(x, y, w, h);
    m_skip->adjustSize();
    // Bottom right, off the cut-out: over the uncovered control (the More cell down there) its pale text
    // would be lost. Left of the cut-out on the same line when it is in the way, above it when that has
    // no room.
    QRect skip(QPoint(width() - m_skip->width() - 16, height() - m_skip->height() - 16), m_skip->size());
    if (!hl.isEmpty() && hl.intersects(skip)) {
        // First choice is the same line, left of the cut-out; otherwise the button's bottom goes
        // cardMargin above the cut-out, but never so high that its top leaves the window.
        const int left = int(hl.left()) - cardMargin - skip.width();
        if (left >= cardMargin)
            skip.moveLeft(left);
        else
            skip.moveBottom(std::max(skip.height(), int(hl.top()) - cardMargin));
    }
    m_skip->move(skip.topLeft());
    // Kept above the card where the two overlap.
    m_skip->raise();
}

void TourOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shade;
    shade.addRect(rect());
    // An empty path, when the control is gone, leaves the whole window shaded.
    shade = shade.subtracted(highlightPath());
    // 255 × 0.75 gives an alpha of 191.
    p.fillPath(shade, AppColors::withAlpha(AppColors::black, int(255 * shadeOpacity)));
}

void TourOverlay::mousePressEvent(QMouseEvent *e)
{
    m_pressed = true;
    e->accept();
}

// A release counts only after a press on the overlay, so a release without one does not advance
// the tour.
void TourOverlay::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    if (!m_pressed)
        return;
    m_pressed = false;
    next();
}

void TourOverlay::next()
{
    if (m_finished)
        return;
    // On the last step the tour ends as done, not skipped.
    if (m_step + 1 < m_steps.size()) {
        ++m_step;
        showStep();
        return;
    }
    finish(m_onDone);
}

// The guard keeps a second skip, or a skip after the end, from running a callback again.
void TourOverlay::skip()
{
    if (!m_finished)
        finish(m_onSkip);
}

void TourOverlay::finish(const std::function<void()> &callback)
{
    // Set first, so filters, next() and skip() stop at once and current() no longer returns this
    // overlay. The callback runs last, so a callback that starts another tour on the same window
    // is not refused.
    m_finished = true;
    qApp->removeEventFilter(this);
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    deleteLater();
    if (callback)
        callback();
}

bool TourOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (m_finished)
        return false;
    // Re-placed on every resize or layout change of the window, and raised so that widgets added
    // later stay below the shade. The event still reaches the window.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        relayout();
        raise();
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut: {
        // Keys meant for the window's controls (Space on a focused button) would bypass the shade.
        auto *w = qobject_cast<QWidget *>(watched);
        // Key events for any other widget in this window are consumed. Those for the overlay or
        // its skip button, and those for other windows such as dialogs, go through.
        if (w && w != this && w != m_skip && w->window() == window())
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace norvel
