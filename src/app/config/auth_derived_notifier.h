#pragma once

#include "config/auth_state_notifier.h"

#include <functional>

namespace norvel {

// A value computed from the sign-in state, recomputed whenever it changes.
template<class S>
class AuthDerivedNotifier : public Notifier<S>
{
public:
    using Derive = std::function<S(const std::optional<CloudUser> &)>;
    AuthDerivedNotifier(AuthStateNotifier &auth, Derive derive) : Notifier<S>(derive(auth.state()))
    {
        QObject::connect(&auth, &NotifierBase::changed, this,
                         [this, a = &auth, derive] { this->setState(derive(a->state())); });
    }
};

} // namespace norvel
