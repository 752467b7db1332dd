#pragma once

#include "core/theme/theme_extension.h"

namespace norvel {

// Font sizes in logical pixels; one set serves both themes.
struct AppTypography : ThemeExtension
{
    double display = 32;
    double headline = 24;
    double title = 20;
    double bodyLarge = 17;
    double body = 15;
    double bodySmall = 13;
    double label = 11;

    static const AppTypography &standard();

    // Each size a + (b - a) * t; another kind of extension gives *this unchanged.
    AppTypography lerp(const ThemeExtension *other, double t) const;

    bool operator==(const AppTypography &o) const;
};

} // namespace norvel
