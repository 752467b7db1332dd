/*
 * Provides the one shared set of font sizes and blends two sets size by size.
 */
#include "core/theme/app_typography.h"

namespace norvel {

const AppTypography &AppTypography::standard()
{
    static const AppTypography t;
    return t;
}

AppTypography AppTypography::lerp(const ThemeExtension *other, double t) const
{
    const auto *o = dynamic_cast<const AppTypography *>(other);
    if (!o)
        return *this;
    // At t = 0 the result equals *this and at t = 1 the other set; body 15 blended toward 17 at t
    // = 0.5 gives 16.
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    AppTypography r;
    r.display = mix(display, o->display);
    r.headline = mix(headline, o->headline);
    r.title = mix(title, o->title);
    r.bodyLarge = mix(bodyLarge, o->bodyLarge);
    r.body = mix(body, o->body);
    r.bodySmall = mix(bodySmall, o->bodySmall);
    r.label = mix(label, o->label);
    return r;
}

bool AppTypography::operator==(const AppTypography &o) const
{
    // Sizes are compared as exact doubles, so blended sizes match only when they are identical.
    return display == o.display && headline == o.headline && title == o.title && bodyLarge == o.bodyLarge
        && body == o.body && bodySmall == o.bodySmall && label == o.label;
}

} // namespace norvel
