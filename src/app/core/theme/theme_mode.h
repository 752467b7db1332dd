#pragma once

#include <QString>

#include <optional>

namespace norvel {

// Which theme shows: follow the platform, or always light or dark.
enum class ThemeMode { system, light, dark };

QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> themeModeFromName(const QString &name);

} // namespace norvel
