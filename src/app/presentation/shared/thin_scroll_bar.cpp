/*
 * Replaces a scroll area's vertical bar with one that paints only a thin rounded handle; the
 * groove and arrows are not drawn.
 */
#include "presentation/shared/thin_scroll_bar.h"

#include "core/theme/theme_controller.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace norvel {

void ThinScrollBar::install(QAbstractScrollArea *area)
{
    // The area takes ownership of the new bar.
    area->setVerticalScrollBar(new ThinScrollBar(Qt::Vertical, area));
}

void ThinScrollBar::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // Nothing is drawn when there is nothing to scroll.
    if (handle.isEmpty() || maximum() <= minimum())
        return;
    QColor c = colors().textMuted;
    // The handle is stronger while it is dragged or hovered.
    c.setAlphaF(isSliderDown() || underMouse() ? 0.7f : 0.45f);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // A 4-px-wide bar centred on the handle, 2 px in from each end: a 12-wide handle is cut by 4
    // on each side.
    const QRectF bar = QRectF(handle).adjusted(handle.width() / 2.0 - 2, 2, -(handle.width() / 2.0 - 2), -2);
    p.drawRoundedRect(bar, 2, 2);
}

} // namespace norvel
