/*
 * Builds the light and dark sets of neutral colour roles from AppColors constants and blends two
 * sets channel by channel. Each preset is a static instance made on first call, so the references
 * it returns stay valid for the program's life. ThemeController compares its current colours
 * against these presets with operator==.
 */
#include "core/theme/echo_colors.h"

#include <algorithm>
#include <cmath>

namespace norvel {

namespace {

int lerpChannel(int a, int b, double t)
{
    // Rounds to the nearest integer and clamps to 0..255, so a t outside 0..1 still gives a valid
    // channel. Going from 0 to 255 at t = 0.5 gives 127.5, which rounds to 128.
    return std::clamp(int(std::lround(a + (b - a) * t)), 0, 255);
}

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    // Alpha is blended too, so translucent roles stay translucent in between.
    return QColor(lerpChannel(a.red(), b.red(), t), lerpChannel(a.green(), b.green(), t),
                  lerpChannel(a.blue(), b.blue(), t), lerpChannel(a.alpha(), b.alpha(), t));
}

} // namespace

EchoColors::EchoColors(QRgb bg, QRgb sf, QRgb bd, QRgb nav, QRgb tp, QRgb ts, QRgb tt, QRgb tm)
    : background(QColor::fromRgba(bg)),
      surface(QColor::fromRgba(sf)),
      border(QColor::fromRgba(bd)),
      navBar(QColor::fromRgba(nav)),
      textPrimary(QColor::fromRgba(tp)),
      textSecondary(QColor::fromRgba(ts)),
      textTertiary(QColor::fromRgba(tt)),
      textMuted(QColor::fromRgba(tm))
{ }

const EchoColors &EchoColors::light()
{
    using namespace AppColors;
    static const EchoColors c(zinc50, white, zinc200, white, zinc950, zinc900, zinc800, zinc600);
    return c;
}

const EchoColors &EchoColors::dark()
{
    using namespace AppColors;
    static const EchoColors c(zinc900, zinc800, zinc700, zinc950, white, zinc300, zinc400, zinc500);
    return c;
}

EchoColors EchoColors::lerp(const ThemeExtension *other, double t) const
{
    // A null pointer or a different extension type fails the cast and returns an unchanged copy.
    const auto *o = dynamic_cast<const EchoColors *>(other);
    if (!o)
        return *this;
    EchoColors r;
    r.background = lerpColor(background, o->background, t);
    r.surface = lerpColor(surface, o->surface, t);
    r.border = lerpColor(border, o->border, t);
    r.navBar = lerpColor(navBar, o->navBar, t);
    r.textPrimary = lerpColor(textPrimary, o->textPrimary, t);
    r.textSecondary = lerpColor(textSecondary, o->textSecondary, t);
    r.textTertiary = lerpColor(textTertiary, o->textTertiary, t);
    r.textMuted = lerpColor(textMuted, o->textMuted, t);
    return r;
}

bool EchoColors::operator==(const EchoColors &o) const
{
    return background == o.background && surface == o.surface && border == o.border && navBar == o.navBar
        && textPrimary == o.textPrimary && textSecondary == o.textSecondary && textTertiary == o.textTertiary
        && textMuted == o.textMuted;
}

} // namespace norvel
