/*
 * Builds the theme sheet's spec: three fixed options whose ids are the theme mode names, each with
 * a label key and an icon. Closures convert between those names and the ThemeMode setting.
 */
#include "presentation/shared/pickers/theme_picker_sheet.h"

namespace norvel {

namespace {

OptionPickerSheet::Spec themeSpec(SettingBinding<ThemeMode> theme)
{
    OptionPickerSheet::Spec spec;
    spec.titleKey = QStringLiteral("theme");
    spec.icon = QStringLiteral("moon_outline");
    spec.options = {
        {themeModeName(ThemeMode::system), QStringLiteral("systemTheme"), QStringLiteral("brightness_auto")},
        {themeModeName(ThemeMode::light), QStringLiteral("lightMode"), QStringLiteral("sun")},
        {themeModeName(ThemeMode::dark), QStringLiteral("darkMode"), QStringLiteral("moon")},
    };
    spec.current = [current = theme.current] { return themeModeName(current()); };
    // The theme changes as soon as the setting publishes; the write runs on.
    spec.store = [current = theme.current, store = theme.store](QString id) {
        // An id that matches none of the three names stores the current mode again; for example,
        // an unknown id leaves a dark theme dark.
        for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
            if (themeModeName(mode) == id)
                return store(mode);
        return store(current());
    };
    spec.watched = theme.watched;
    return spec;
}

} // namespace

ThemePickerSheet::ThemePickerSheet(SettingBinding<ThemeMode> theme, QWidget *parent)
    : OptionPickerSheet(themeSpec(std::move(theme)), parent)
{ }

} // namespace norvel
