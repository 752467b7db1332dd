#pragma once

#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"

#include <optional>

namespace norvel {

// The tag the library is filtered by (exact text); memory only, none at start.
class FilterTagNotifier : public Notifier<std::optional<QString>>
{
public:
    FilterTagNotifier() : Notifier<std::optional<QString>>(std::nullopt) { }

    // Clears the filter when it already is this tag, else sets it; returns the new value.
    std::optional<QString> toggle(const QString &tag)
    {
        setState(state() == tag ? std::nullopt : std::optional<QString>(tag));
        return state();
    }
    void set(std::optional<QString> tag) { setState(std::move(tag)); }
};

inline const Provider<FilterTagNotifier> filterTagProvider{
    "filterTagProvider", [](ProviderContainer &) { return std::make_shared<FilterTagNotifier>(); }};

} // namespace norvel
