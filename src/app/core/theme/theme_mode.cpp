/*
 * Converts ThemeMode to and from the lowercase names "system", "light" and "dark".
 */
#include "core/theme/theme_mode.h"

namespace norvel {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<ThemeMode> themeModeFromName(const QString &name)
{
    for (auto m : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        // The match is case-sensitive, so "Dark" or an empty string gives no mode.
        if (themeModeName(m) == name)
            return m;
    }
    return std::nullopt;
}

} // namespace norvel
