/*
 * Draws a ring inside the largest square centred in the given rect: a full circle in trackColor
 * and, when progress is positive, a round-capped arc in progressColor over it.
 */
#include "presentation/capture/ring_painter.h"

#include <QPainter>

namespace norvel {

void RingPainter::paint(QPainter &p, const QRectF &square) const
{
    const double s = std::min(square.width(), square.height());
    // The stroke width is subtracted so the whole stroke stays inside the square. A 56 px square
    // gives r = 25.5, and the outer edge of the 5 px stroke lands at 28.
    const double r = (s - strokeWidth) / 2;
    const QPointF c = square.center();
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(trackColor, strokeWidth));
    p.drawEllipse(circle);
    // Zero or negative progress draws only the track.
    if (progress > 0) {
        QPen pen(QColor::fromRgba(progressColor), strokeWidth);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt counts angles counter-clockwise in 1/16 degree: start at the top, run clockwise.
        p.drawArc(circle, 90 * 16, -int(progress * 360 * 16));
    }
    p.restore();
}

} // namespace norvel
