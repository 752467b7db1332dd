/*
 * Maps an analysis tier string to the colours, label key and icon of its pill. Three tiers are
 * tinted from a single accent and look the same in both themes. The other two are neutral greys
 * picked for the current theme.
 */
#include "core/theme/tier_palette.h"

#include "core/theme/app_colors.h"

namespace norvel {

namespace {

QColor withOpacity(QRgb rgb, double opacity)
{
    QColor c = QColor::fromRgba(rgb);
    // Replaces any alpha the constant carries; opacity is a fraction from 0 to 1.
    c.setAlphaF(float(opacity));
    return c;
}

TierPalette tinted(const char *key, QRgb accent, double borderOpacity, const char *icon)
{
    // The background is the accent at 0.14 opacity, the foreground is the opaque accent, and the
    // border is the accent at the given opacity, such as 0.5 for ultra.
    return {QLatin1String(key), withOpacity(accent, 0.14), QColor::fromRgba(accent), withOpacity(accent, borderOpacity),
            QLatin1String(icon)};
}

TierPalette neutral(const char *key, bool dark, QRgb bgDark, QRgb bgLight, QRgb fgDark, QRgb fgLight, QRgb borderDark,
                    QRgb borderLight, const char *icon)
{
    return {QLatin1String(key), QColor::fromRgba(dark ? bgDark : bgLight), QColor::fromRgba(dark ? fgDark : fgLight),
            QColor::fromRgba(dark ? borderDark : borderLight), QLatin1String(icon)};
}

} // namespace

std::optional<TierPalette> tierPalette(const std::optional<QString> &tier, bool dark)
{
    // No tier and an unknown tier both give no pill; names match exactly.
    if (!tier)
        return std::nullopt;
    if (*tier == QLatin1String("device"))
        return tinted("tierDevice", AppColors::cyan500, 0.4, "chip");
    if (*tier == QLatin1String("lite"))
        return neutral("tierLite", dark, AppColors::zinc800, AppColors::zinc100, AppColors::zinc400, AppColors::zinc600,
                       AppColors::zinc700, AppColors::zinc200, "sparkle");
    if (*tier == QLatin1String("standard"))
        return tinted("tierStandard", AppColors::accentOrange, 0.4, "sparkle");
    if (*tier == QLatin1String("ultra"))
        return tinted("tierUltra", AppColors::amber400, 0.5, "premium");
    if (*tier == QLatin1String("byo"))
        return neutral("tierByo", dark, AppColors::gray800, AppColors::gray100, AppColors::gray400, AppColors::gray500,
                       AppColors::gray700, AppColors::gray300, "key");
    return std::nullopt;
}

} // namespace norvel
