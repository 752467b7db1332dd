#pragma once

#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"

namespace norvel {

// True when the account's cloud version record names a newer version than the running one. Nothing
// reads that record on this build yet, so it stays false until the account service sets it.
using ForceUpdateRequiredNotifier = Notifier<bool>;
inline const Provider<ForceUpdateRequiredNotifier> forceUpdateRequiredProvider{
    "forceUpdateRequiredProvider", [](ProviderContainer &) { return std::make_shared<ForceUpdateRequiredNotifier>(false); }};

} // namespace norvel
