/*
 * Builds the quick pickers' setting bindings from the container's notifiers. Each binding reads
 * and stores through the notifier it was built from, and lists the notifiers whose changes should
 * refresh the picker. The shared bind helper serves the settings that also watch the UI language.
 * The language binding is written out because it watches only itself.
 */
#include "config/setting_bindings.h"

#include "config/app_locale_provider.h"
#include "config/auto_stop_notifier.h"
#include "config/summary_language_notifier.h"
#include "config/theme_mode_notifier.h"
#include "core/l10n/app_locale_notifier.h"

namespace norvel {

namespace {

// The lambdas hold references to the notifiers read at build time, so a binding stays tied to
// those instances and must not outlive them.
template<class T, class N>
SettingBinding<T> bind(N &setting, AppLocaleNotifier &locale)
{
    SettingBinding<T> b;
    b.current = [&setting] { return setting.state(); };
    b.store = [&setting](T value) { return setting.set(std::move(value)); };
    b.watched = {&setting, &locale};
    return b;
}

} // namespace

SettingBinding<ThemeMode> themeModeBinding(ProviderContainer &container)
{
    return bind<ThemeMode>(container.read(themeModeProvider), container.read(appLocaleProvider));
}

SettingBinding<QString> appLocaleBinding(ProviderContainer &container)
{
    auto &locale = container.read(appLocaleProvider);
    SettingBinding<QString> b;
    b.current = [&locale] { return locale.state(); };
    b.store = [&locale](QString code) { return locale.set(std::move(code)); };
    b.watched = {&locale};
    return b;
}

SettingBinding<int> autoStopBinding(ProviderContainer &container)
{
    return bind<int>(container.read(autoStopProvider), container.read(appLocaleProvider));
}

SettingBinding<std::optional<QString>> summaryLanguageBinding(ProviderContainer &container)
{
    return bind<std::optional<QString>>(container.read(summaryLanguageProvider), container.read(appLocaleProvider));
}

} // namespace norvel
