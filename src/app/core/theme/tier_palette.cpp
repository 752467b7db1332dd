#include "core/theme/tier_palette.h"

namespace norvel {

namespace {

QColor withOpacity(QRgb rgb, double opacity)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(opacity));
    return c;
}

TierPalette tinted(const char *key, QRgb accent, double borderOpacity, const char *icon)
{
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
    if (!tier)
        return std::nullopt;
    if (*tier == QLatin1String("device"))
        return tinted("tierDevice", 0xFF06B6D4, 0.4, "chip");
    if (*tier == QLatin1String("lite"))
        return neutral("tierLite", dark, 0xFF27272A, 0xFFF4F4F5, 0xFFA1A1AA, 0xFF52525B, 0xFF3F3F46, 0xFFE4E4E7,
                       "sparkle");
    if (*tier == QLatin1String("standard"))
        return tinted("tierStandard", 0xFFFF6B35, 0.4, "sparkle");
    if (*tier == QLatin1String("ultra"))
        return tinted("tierUltra", 0xFFFBBF24, 0.5, "premium");
    if (*tier == QLatin1String("byo"))
        return neutral("tierByo", dark, 0xFF1F2937, 0xFFF3F4F6, 0xFF9CA3AF, 0xFF6B7280, 0xFF374151, 0xFFD1D5DB, "key");
    return std::nullopt;
}

} // namespace norvel
