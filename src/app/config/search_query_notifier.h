#pragma once

#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"

namespace norvel {

// The notes library's search text as typed; memory only. The library assigns it with setState.
class SearchQueryNotifier : public Notifier<QString>
{
public:
    SearchQueryNotifier() : Notifier<QString>(QString()) { }
};

inline const Provider<SearchQueryNotifier> searchQueryProvider{
    "searchQueryProvider", [](ProviderContainer &) { return std::make_shared<SearchQueryNotifier>(); }};

} // namespace norvel
