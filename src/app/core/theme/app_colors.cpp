/*
 * Converts packed colour constants into QColor values and style-sheet strings.
 */
#include "core/theme/app_colors.h"

namespace norvel::AppColors {

QColor withAlpha(QRgb rgb, int alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlpha(alpha);
    return c;
}

QColor withOpacity(QRgb rgb, double opacity)
{
    QColor c = QColor::fromRgba(rgb);
    // Scales the existing alpha: a half-transparent colour at opacity 0.5 ends up at a quarter.
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

QString css(QRgb rgb)
{
    return QColor::fromRgba(rgb).name();
}

QString cssRgba(QRgb rgb, double opacity)
{
    // The alpha is printed as given, with no conversion between the 0-to-1 and 0-to-255 ranges.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb)).arg(opacity);
}

QString cssRgba(QRgb rgb, int alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb)).arg(alpha);
}

} // namespace norvel::AppColors
