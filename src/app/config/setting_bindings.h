#pragma once

#include "core/theme/theme_mode.h"
#include "core/utils/setting_binding.h"

#include <QString>

#include <optional>

namespace norvel {

class ProviderContainer;

// The quick pickers' settings as their sheets see them. Texts follow the UI language, so each binding
// but the language's own also watches it.
SettingBinding<ThemeMode> themeModeBinding(ProviderContainer &container);
SettingBinding<QString> appLocaleBinding(ProviderContainer &container);
SettingBinding<int> autoStopBinding(ProviderContainer &container);
SettingBinding<std::optional<QString>> summaryLanguageBinding(ProviderContainer &container);

} // namespace norvel
