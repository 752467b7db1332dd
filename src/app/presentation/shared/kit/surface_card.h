#pragma once

#include <QPainter>
#include <QRect>

namespace norvel {

// The rounded card on the page: the theme's surface with a hairline border, drawn on the half pixel so
// the line stays sharp.
namespace SurfaceCard {

void paint(QPainter &painter, const QRect &rect, qreal radius);

} // namespace SurfaceCard

} // namespace norvel
