/*
 * Stores the theme mode by name under its preference key, starting from the system mode and
 * parsing stored names with themeModeFromName.
 */
#include "config/theme_mode_notifier.h"

#include "core/utils/preference_keys.h"

namespace norvel {

ThemeModeNotifier::ThemeModeNotifier()
    : StoredSettingNotifier(ThemeMode::system, PrefKeys::themeMode, Parser(&themeModeFromName))
{ }

QCoro::Task<void> ThemeModeNotifier::set(ThemeMode mode)
{
    return publishAndStore(mode, themeModeName(mode));
}

} // namespace norvel
