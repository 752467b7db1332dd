/*
 * Recolours an app icon with a linear gradient. The icon is rendered in white, then a SourceIn
 * fill keeps the icon's alpha and replaces its colour, so the gradient shows only where the icon
 * is drawn.
 */
#include "presentation/shared/kit/gradient_icon.h"

#include "core/theme/app_colors.h"
#include "presentation/shared/kit/app_icons.h"

#include <QLinearGradient>
#include <QPainter>

namespace norvel {

QPixmap gradientIcon(const QString &name, int size, const QColor &from, const QColor &to, Qt::Orientation direction,
                     qreal dpr)
{
    QPixmap pm = AppIcons::pixmap(name, QColor::fromRgba(AppColors::white), size, dpr);
    QPainter p(&pm);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    const QPointF end = direction == Qt::Horizontal ? QPointF(size, 0) : QPointF(0, size);
    QLinearGradient g(QPointF(0, 0), end);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(QRectF(0, 0, size, size), g);
    return pm;
}

} // namespace norvel
