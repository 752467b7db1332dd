#pragma once

#include "core/l10n/app_locale_notifier.h"
#include "core/utils/provider_container.h"

#include <QLocale>

#include <memory>

namespace norvel {

// The UI language, starting from the device's.
inline const Provider<AppLocaleNotifier> appLocaleProvider{
    "appLocaleProvider",
    [](ProviderContainer &) { return std::make_shared<AppLocaleNotifier>(QLocale::system().name()); }};

} // namespace norvel
