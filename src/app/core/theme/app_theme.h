#pragma once

#include "core/theme/app_typography.h"
#include "core/theme/echo_colors.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace norvel {

enum class Brightness { light, dark };

struct TextStyle
{
    double size = 15;
    QFont::Weight weight = QFont::Normal;
    QColor color;

    QFont font(const QFont &base = QFont()) const;
};

// The colour scheme's roles that screens use beside EchoColors.
struct ColorScheme
{
    QColor primary, onPrimary, secondary, onSecondary, surface, onSurface, error, onError;
};

struct InputDecorationTheme
{
    QColor fill;
    double paddingHorizontal = 12, paddingVertical = 10;
    double radius = 12, borderWidth = 1;
    QColor border, focusedBorder, hint;
    double hintSize = 15;
};

// One built theme: what the root view installs and every screen reads.
struct ThemeData
{
    Brightness brightness = Brightness::light;
    QColor scaffoldBackground;
    ColorScheme colorScheme;
    QColor appBarBackground, appBarForeground;
    double appBarElevation = 0;
    TextStyle displayLarge, headlineLarge, headlineMedium, titleMedium, bodyLarge, bodyMedium, bodySmall, labelSmall;
    InputDecorationTheme input;
    EchoColors colors;
    AppTypography typography;

    bool isDark() const { return brightness == Brightness::dark; }
    // A palette for the toolkit's own controls.
    QPalette palette() const;
};

class AppTheme
{
public:
    static ThemeData lightTheme();
    static ThemeData darkTheme();
    static ThemeData buildTheme(Brightness brightness, const EchoColors &colors);
};

} // namespace norvel
