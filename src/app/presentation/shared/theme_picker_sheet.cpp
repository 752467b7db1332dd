/*
 * Builds the option-picker spec for the theme: three options, each with an id from
 * themeModeName(), a translation key for its label, and an icon. current() maps the notifier's
 * mode to the same ids, and store() maps an id back to a mode.
 */
#include "presentation/shared/theme_picker_sheet.h"

#include "config/app_locale_provider.h"
#include "config/theme_mode_notifier.h"
#include "core/l10n/app_locale_notifier.h"

namespace norvel {

namespace {

OptionPickerSheet::Spec themeSpec(ProviderContainer &container)
{
    auto &theme = container.read(themeModeProvider);
    OptionPickerSheet::Spec spec;
    spec.titleKey = QStringLiteral("theme");
    spec.icon = QStringLiteral("moon_outline");
    spec.options = {
        {themeModeName(ThemeMode::system), QStringLiteral("systemTheme"), QStringLiteral("brightness_auto")},
        {themeModeName(ThemeMode::light), QStringLiteral("lightMode"), QStringLiteral("sun")},
        {themeModeName(ThemeMode::dark), QStringLiteral("darkMode"), QStringLiteral("moon")},
    };
    spec.current = [&theme] { return themeModeName(theme.state()); };
    // The theme changes as soon as the notifier publishes; the write runs on.
    spec.store = [&theme](QString id) {
        for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
            if (themeModeName(mode) == id)
                return theme.set(mode);
        // An unknown id sets the current mode again, so store() still returns the notifier's
        // result and the mode does not change.
        return theme.set(theme.state());
    };
    spec.watched = {&theme, &container.read(appLocaleProvider)};
    return spec;
}

} // namespace

ThemePickerSheet::ThemePickerSheet(ProviderContainer &container, QWidget *parent)
    : OptionPickerSheet(themeSpec(container), parent)
{ }

} // namespace norvel
