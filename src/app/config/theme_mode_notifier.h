/*
 * Declares the theme mode setting and the provider that creates it without reading other
 * providers.
 */
#pragma once

#include "core/theme/theme_mode.h"
#include "core/utils/provider_container.h"
#include "core/utils/stored_setting_notifier.h"

namespace norvel {

class ThemeModeNotifier final : public StoredSettingNotifier<ThemeMode>
{
public:
    ThemeModeNotifier();
    // Publishes the mode and writes its name; the returned task must be awaited or handed on.
    [[nodiscard]] QCoro::Task<void> set(ThemeMode mode);
};

inline const Provider<ThemeModeNotifier> themeModeProvider{
    "themeModeProvider", [](ProviderContainer &) { return std::make_shared<ThemeModeNotifier>(); }};

} // namespace norvel
