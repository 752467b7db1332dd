/*
 * Replaces the style's painting with a small rounded handle and no groove. install swaps the bar
 * into a scroll area as its vertical bar.
 */
#include "presentation/shared/kit/thin_scroll_bar.h"

#include "core/theme/theme_controller.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace norvel {

ThinScrollBar::ThinScrollBar(QWidget *parent, int width) : QScrollBar(Qt::Vertical, parent), m_width(width)
{ }

void ThinScrollBar::install(QAbstractScrollArea *area, int width)
{
    area->setVerticalScrollBar(new ThinScrollBar(area, width));
}

QSize ThinScrollBar::sizeHint() const
{
    const QSize hint = QScrollBar::sizeHint();
    // A width of 0 or less keeps the style's own hint.
    return m_width > 0 ? QSize(m_width, hint.height()) : hint;
}

void ThinScrollBar::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // Nothing is drawn when there is no range to scroll.
    if (handle.isEmpty() || maximum() <= minimum())
        return;
    QColor c = colors().textMuted;
    // The handle is brighter while dragged or hovered.
    c.setAlphaF(isSliderDown() || underMouse() ? 0.7f : 0.45f);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Trims half the slider width minus 2 from each side, leaving a 4-px bar. For example, a 10-px
    // slider loses 3 on each side.
    const QRectF bar = QRectF(handle).adjusted(handle.width() / 2.0 - 2, 2, -(handle.width() / 2.0 - 2), -2);
    p.drawRoundedRect(bar, 2, 2);
}

} // namespace norvel
