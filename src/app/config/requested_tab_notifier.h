#pragma once

#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"

namespace norvel {

// A request from any screen for the home shell to show a tab: 0 Record, 1 Notes, 2 More; -1 none.
// The shell switches on every value of 0 or more and then clears it.
class RequestedTabNotifier final : public Notifier<int>
{
public:
    RequestedTabNotifier() : Notifier(-1) { }

    // Posts a request; a request for the tab already asked for is still seen by the shell.
    void request(int tab)
    {
        if (state() == tab)
            Q_EMIT changed();
        else
            setState(tab);
    }
    void clear() { setState(-1); }
};

inline const Provider<RequestedTabNotifier> requestedTabProvider{
    "requestedTabProvider", [](ProviderContainer &) { return std::make_shared<RequestedTabNotifier>(); }};

} // namespace norvel
