/*
 * Fills a rounded rect with the theme surface and strokes a 1-px border, saving and restoring the
 * painter so the caller's state survives.
 */
#include "presentation/shared/kit/surface_card.h"

#include "core/theme/theme_controller.h"

#include <QPainterPath>

namespace norvel {

void SurfaceCard::paint(QPainter &p, const QRect &rect, qreal radius)
{
    const EchoColors &c = colors();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(path, c.surface);
    p.setPen(QPen(c.border, 1));
    p.drawPath(path);
    p.restore();
}

} // namespace norvel
