/*
 * Maps a window's logical size to layout values. screenType buckets the width (under 600 phone,
 * under 1024 tablet, else desktop). Padding, font scale and maximum content width follow from that
 * bucket, while scaleFactor uses the shorter side instead.
 */
#include "core/utils/responsive.h"

#include <algorithm>

namespace norvel {

ScreenType Responsive::screenType(QSizeF window)
{
    if (window.width() < 600)
        return ScreenType::phone;
    if (window.width() < 1024)
        return ScreenType::tablet;
    return ScreenType::desktop;
}

double Responsive::horizontalPadding(QSizeF window)
{
    // For example an 800×400 window is a tablet by width and gets 40 of padding.
    switch (screenType(window)) {
    case ScreenType::phone:
        return 16;
    case ScreenType::tablet:
        return 40;
    case ScreenType::desktop:
        return 48;
    }
    // Reached only for a value outside the three enumerators; it falls back to the phone value.
    return 16;
}

double Responsive::fontScale(QSizeF window)
{
    switch (screenType(window)) {
    case ScreenType::phone:
        return 1.0;
    case ScreenType::tablet:
        return 1.15;
    case ScreenType::desktop:
        return 1.25;
    }
    return 1.0;
}

double Responsive::contentMaxWidth(QSizeF window)
{
    switch (screenType(window)) {
    case ScreenType::phone:
        // Infinity, so a minimum with any real width leaves that width unchanged.
        return unbounded;
    case ScreenType::tablet:
        return 840;
    case ScreenType::desktop:
        return 900;
    }
    return unbounded;
}

double Responsive::scaleFactor(QSizeF window)
{
    // For example a 1200×500 window is desktop by width, yet its shorter side of 500 gives 1.0.
    const double s = std::min(window.width(), window.height());
    if (s < 380)
        return 0.75;
    if (s < 600)
        return 1.0;
    if (s < 900)
        return 1.25;
    // A shorter side of 900 or more.
    return 1.4;
}

} // namespace norvel
