#pragma once

#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"

namespace norvel {

// Show starred notes only; memory only, off at start.
class FilterStarredNotifier : public Notifier<bool>
{
public:
    FilterStarredNotifier() : Notifier<bool>(false) { }

    // Flips the filter and returns the new value.
    bool toggle()
    {
        setState(!state());
        return state();
    }
};

inline const Provider<FilterStarredNotifier> filterStarredProvider{
    "filterStarredProvider", [](ProviderContainer &) { return std::make_shared<FilterStarredNotifier>(); }};

} // namespace norvel
