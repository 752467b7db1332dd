#pragma once

#include <QColor>
#include <QString>

namespace norvel {

// Every fixed colour the screens use, each written once. The theme's neutral roles (EchoColors) are built
// from the neutral scale below; screens reach those through the theme, and the rest here by name.
namespace AppColors {

// Accents that are the same in both themes.
inline constexpr QRgb primary = 0xFFDC2626; // red
inline constexpr QRgb secondary = 0xFFF87171; // light red
inline constexpr QRgb error = 0xFFEF4444;

inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;

// Neutral scale of the theme roles.
inline constexpr QRgb zinc50 = 0xFFFAFAFA;
inline constexpr QRgb zinc100 = 0xFFF4F4F5;
inline constexpr QRgb zinc200 = 0xFFE4E4E7;
inline constexpr QRgb zinc300 = 0xFFD4D4D8;
inline constexpr QRgb zinc400 = 0xFFA1A1AA;
inline constexpr QRgb zinc500 = 0xFF71717A;
inline constexpr QRgb zinc600 = 0xFF52525B;
inline constexpr QRgb zinc700 = 0xFF3F3F46;
inline constexpr QRgb zinc800 = 0xFF27272A;
inline constexpr QRgb zinc900 = 0xFF18181B;
inline constexpr QRgb zinc950 = 0xFF09090B;

// Grey scale of the fixed-colour cards and sheets.
inline constexpr QRgb gray100 = 0xFFF3F4F6;
inline constexpr QRgb gray200 = 0xFFE5E7EB;
inline constexpr QRgb gray300 = 0xFFD1D5DB;
inline constexpr QRgb gray400 = 0xFF9CA3AF;
inline constexpr QRgb gray500 = 0xFF6B7280;
inline constexpr QRgb gray700 = 0xFF374151;
inline constexpr QRgb gray800 = 0xFF1F2937;
inline constexpr QRgb gray900 = 0xFF111827;

// Reds beside the accents.
inline constexpr QRgb red50 = 0xFFFEF2F2;
inline constexpr QRgb red100 = 0xFFFEE2E2;
inline constexpr QRgb red700 = 0xFFB91C1C;
inline constexpr QRgb red900 = 0xFF7F1D1D;
inline constexpr QRgb red950 = 0xFF450A0A;
inline constexpr QRgb rose50 = 0xFFFFF1F2;
inline constexpr QRgb blush = 0xFFFCD7D7; // the pale end of the recording icon's gradient
inline constexpr QRgb strongRed = 0xFFC62828; // the failed-save strip
// The violet end of the accent gradient that starts at primary.
inline constexpr QRgb purple600 = 0xFF9333EA;
inline constexpr QRgb purple400 = 0xFFC084FC;

inline constexpr QRgb orange500 = 0xFFF97316;
inline constexpr QRgb orange900 = 0xFF7C2D12;
inline constexpr QRgb accentOrange = 0xFFFF6B35;
inline constexpr QRgb strongOrange = 0xFFEF6C00; // the offline strip
inline constexpr QRgb orangeTint = 0xFFFFF4EC; // the analysis card, light
inline constexpr QRgb orangeNight = 0xFF2A1A10; // the analysis card, dark

inline constexpr QRgb amber100 = 0xFFFEF3C7;
inline constexpr QRgb amber400 = 0xFFFBBF24;
inline constexpr QRgb amber500 = 0xFFF59E0B;
inline constexpr QRgb amber800 = 0xFF92400E;

inline constexpr QRgb green500 = 0xFF22C55E;
inline constexpr QRgb emerald50 = 0xFFECFDF5;
inline constexpr QRgb emerald100 = 0xFFD1FAE5;
inline constexpr QRgb emerald300 = 0xFF6EE7B7;
inline constexpr QRgb emerald400 = 0xFF34D399;
inline constexpr QRgb emerald500 = 0xFF10B981;
inline constexpr QRgb emerald800 = 0xFF065F46;
inline constexpr QRgb emerald900 = 0xFF064E3B;
inline constexpr QRgb teal500 = 0xFF14B8A6;

inline constexpr QRgb cyan50 = 0xFFECFEFF;
inline constexpr QRgb cyan100 = 0xFFCFFAFE;
inline constexpr QRgb cyan500 = 0xFF06B6D4;
inline constexpr QRgb cyan800 = 0xFF155E75;
inline constexpr QRgb cyan950 = 0xFF083344;
inline constexpr QRgb sky400 = 0xFF38BDF8;
inline constexpr QRgb sky500 = 0xFF0EA5E9;

inline constexpr QRgb blue100 = 0xFFDBEAFE;
inline constexpr QRgb blue400 = 0xFF60A5FA;
inline constexpr QRgb blue500 = 0xFF3B82F6;
inline constexpr QRgb blue800 = 0xFF1E40AF;
inline constexpr QRgb googleBlue = 0xFF4285F4;

inline constexpr QRgb indigo50 = 0xFFEEF2FF;
inline constexpr QRgb indigo100 = 0xFFE0E7FF;
inline constexpr QRgb indigo400 = 0xFF818CF8;
inline constexpr QRgb indigo500 = 0xFF6366F1;
inline constexpr QRgb indigo700 = 0xFF4338CA;
inline constexpr QRgb indigo900 = 0xFF312E81;
inline constexpr QRgb indigo950 = 0xFF1E1B4B;
inline constexpr QRgb violet50 = 0xFFF5F3FF;
inline constexpr QRgb violet400 = 0xFFA78BFA;
inline constexpr QRgb violet600 = 0xFF7C3AED;
inline constexpr QRgb violet950 = 0xFF2E1065;

inline constexpr QRgb pink50 = 0xFFFDF2F8;
inline constexpr QRgb pink100 = 0xFFFCE7F3;
inline constexpr QRgb pink400 = 0xFFF472B6;
inline constexpr QRgb pink500 = 0xFFEC4899;

// Dark shades of single views.
inline constexpr QRgb onboardingNight = 0xFF0B0B0F;
inline constexpr QRgb micDiscDark = 0xFF0F0F11;
inline constexpr QRgb micFillDarkFrom = 0xFF1A1A1F;
inline constexpr QRgb micFillDarkTo = 0xFF0E0E12;
inline constexpr QRgb statsDarkTo = 0xFF2D1F69;
inline constexpr QRgb pinkNightFrom = 0xFF3B0A1F;
inline constexpr QRgb pinkNightTo = 0xFF451A2D;
inline constexpr QRgb dangerNightFrom = 0xFF2D1B1B;
inline constexpr QRgb dangerNightTo = 0xFF1A1A2E;
inline constexpr QRgb snackBar = 0xFF323236;

// The colour with its alpha channel set to alpha (0 to 255).
QColor withAlpha(QRgb rgb, int alpha);
// The colour with its opacity multiplied by opacity (0 to 1).
QColor withOpacity(QRgb rgb, double opacity);
// Style-sheet forms: "#rrggbb", and "rgba(r,g,b,a)" with a written as given: an opacity from 0 to 1, or an
// alpha from 0 to 255.
QString css(QRgb rgb);
QString cssRgba(QRgb rgb, double opacity);
QString cssRgba(QRgb rgb, int alpha);

} // namespace AppColors

} // namespace norvel
