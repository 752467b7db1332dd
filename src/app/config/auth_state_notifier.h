#pragma once

#include "core/utils/notifier.h"
#include "services/cloud_user.h"

#include <optional>

namespace norvel {

// The sign-in state: the user, or nullopt while signed out. isLoading() is true until the stored session
// has been read at start; the state is nullopt meanwhile.
class AuthStateNotifier : public Notifier<std::optional<CloudUser>>
{
public:
    explicit AuthStateNotifier(std::optional<CloudUser> initial = std::nullopt, bool loading = false)
        : Notifier<std::optional<CloudUser>>(std::move(initial)), m_loading(loading)
    { }

    bool isLoading() const { return m_loading; }

    // A value that the auth service reported; the loading state ends with it.
    void setState(std::optional<CloudUser> next)
    {
        const bool wasLoading = m_loading;
        m_loading = false;
        if (wasLoading && next == m_state) {
            Q_EMIT changed();
            return;
        }
        Notifier<std::optional<CloudUser>>::setState(std::move(next));
    }

private:
    bool m_loading;
};

} // namespace norvel
