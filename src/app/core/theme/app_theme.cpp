/*
 * Turns a set of neutral colours (EchoColors) and the shared typography into a complete ThemeData,
 * and turns that ThemeData into a QPalette for Qt's own widgets. lightTheme and darkTheme differ
 * only in the brightness flag and the EchoColors passed to buildTheme. The accent colours come
 * from the same AppColors constants in both. The built ThemeData keeps copies of the colours and
 * typography it was made from, and palette() and other readers use them later.
 */
#include "core/theme/app_theme.h"

namespace norvel {

QFont TextStyle::font(const QFont &base) const
{
    // Starts from the given font so the family and other attributes carry over. Only pixel size
    // and weight are replaced, and the size is rounded, so 17.4 becomes 17.
    QFont f(base);
    f.setPixelSize(qRound(size));
    f.setWeight(weight);
    return f;
}

ThemeData AppTheme::lightTheme()
{
    return buildTheme(Brightness::light, EchoColors::light());
}

ThemeData AppTheme::darkTheme()
{
    return buildTheme(Brightness::dark, EchoColors::dark());
}

ThemeData AppTheme::buildTheme(Brightness brightness, const EchoColors &c)
{
    const auto &ty = AppTypography::standard();
    const bool dark = brightness == Brightness::dark;
    const QColor black(Qt::black), white(Qt::white);

    ThemeData t;
    t.brightness = brightness;
    t.scaffoldBackground = c.background;
    t.colorScheme.primary = QColor::fromRgba(AppColors::primary);
    t.colorScheme.secondary = QColor::fromRgba(AppColors::secondary);
    t.colorScheme.surface = c.surface;
    t.colorScheme.error = QColor::fromRgba(AppColors::error);
    // The scheme's defaults for content drawn on those colours.
    t.colorScheme.onPrimary = dark ? black : white;
    t.colorScheme.onSecondary = black;
    t.colorScheme.onSurface = dark ? white : black;
    t.colorScheme.onError = dark ? black : white;
    t.appBarBackground = c.background;
    t.appBarForeground = c.textPrimary;
    t.appBarElevation = 0;

    // Sizes come from the shared typography and colours from this brightness's text shades.
    // headlineMedium and titleMedium share the title size and differ only in weight.
    t.displayLarge = {ty.display, QFont::Bold, c.textPrimary};
    t.headlineLarge = {ty.headline, QFont::Bold, c.textPrimary};
    t.headlineMedium = {ty.title, QFont::Bold, c.textPrimary};
    t.titleMedium = {ty.title, QFont::DemiBold, c.textPrimary};
    t.bodyLarge = {ty.bodyLarge, QFont::Normal, c.textPrimary};
    t.bodyMedium = {ty.body, QFont::Normal, c.textSecondary};
    t.bodySmall = {ty.bodySmall, QFont::Normal, c.textTertiary};
    t.labelSmall = {ty.label, QFont::Normal, c.textMuted};

    t.input.fill = c.surface;
    t.input.border = c.border;
    t.input.focusedBorder = QColor::fromRgba(AppColors::primary);
    t.input.hint = c.textMuted;
    t.input.hintSize = ty.body;

    t.colors = c;
    t.typography = ty;
    return t;
}

QPalette ThemeData::palette() const
{
    QPalette p;
    p.setColor(QPalette::Window, scaffoldBackground);
    p.setColor(QPalette::WindowText, colors.textPrimary);
    p.setColor(QPalette::Base, colors.surface);
    p.setColor(QPalette::AlternateBase, colors.background);
    p.setColor(QPalette::Text, colors.textPrimary);
    p.setColor(QPalette::PlaceholderText, colors.textMuted);
    p.setColor(QPalette::Button, colors.surface);
    p.setColor(QPalette::ButtonText, colors.textPrimary);
    p.setColor(QPalette::ToolTipBase, colors.surface);
    p.setColor(QPalette::ToolTipText, colors.textPrimary);
    p.setColor(QPalette::Highlight, colorScheme.primary);
    p.setColor(QPalette::HighlightedText, colorScheme.onPrimary);
    p.setColor(QPalette::Link, colorScheme.primary);
    p.setColor(QPalette::Mid, colors.border);
    p.setColor(QPalette::Dark, colors.border);
    p.setColor(QPalette::Light, colors.surface);
    p.setColor(QPalette::BrightText, colorScheme.error);
    // These come after the calls above that name no group, which write every colour group. In the
    // reverse order those calls would overwrite the disabled text colours.
    p.setColor(QPalette::Disabled, QPalette::Text, colors.textMuted);
    p.setColor(QPalette::Disabled, QPalette::WindowText, colors.textMuted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, colors.textMuted);
    return p;
}

} // namespace norvel
