#pragma once

#include "core/theme/app_colors.h"
#include "core/theme/theme_extension.h"

#include <QColor>

namespace norvel {

// The theme's neutral colour roles; screens take backgrounds, borders and text shades from here so
// they follow light and dark without knowing which one shows.
struct EchoColors : ThemeExtension
{
    QColor background;
    QColor surface;
    QColor border;
    QColor navBar;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor textMuted;

    EchoColors() = default;
    EchoColors(QRgb background, QRgb surface, QRgb border, QRgb navBar, QRgb textPrimary, QRgb textSecondary,
               QRgb textTertiary, QRgb textMuted);

    static const EchoColors &light();
    static const EchoColors &dark();

    // Each colour channel by channel at fraction t; another kind of extension gives *this unchanged.
    EchoColors lerp(const ThemeExtension *other, double t) const;

    bool operator==(const EchoColors &o) const;
};

} // namespace norvel
