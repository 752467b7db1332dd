#pragma once

#include <QSizeF>

#include <limits>

namespace norvel {

enum class ScreenType { phone, tablet, desktop };

// Layout class of the window by its logical size. Width decides the class; only the scale factor
// looks at the shorter side.
class Responsive
{
public:
    static constexpr double unbounded = std::numeric_limits<double>::infinity();

    static ScreenType screenType(QSizeF window);
    static bool isPhone(QSizeF window) { return screenType(window) == ScreenType::phone; }
    static double horizontalPadding(QSizeF window);
    static double fontScale(QSizeF window);
    // Unbounded on a phone.
    static double contentMaxWidth(QSizeF window);
    static double scaleFactor(QSizeF window);
};

} // namespace norvel
