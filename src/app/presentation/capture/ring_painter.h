#pragma once

#include "core/theme/app_colors.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace norvel {

// A track circle with an indigo arc from the top, clockwise through `progress` of a full turn.
struct RingPainter
{
    static constexpr double strokeWidth = 5;
    static constexpr QRgb progressColor = AppColors::indigo500;

    double progress = 0;
    QColor trackColor;

    void paint(QPainter &p, const QRectF &square) const;
    bool shouldRepaint(const RingPainter &old) const
    {
        return old.progress != progress || old.trackColor != trackColor;
    }
};

} // namespace norvel
