/*
 * Implements the signed-in flag that follows the auth state, and the rule that picks the name
 * shown for an account.
 */
#include "config/auth_providers.h"

namespace norvel {

IsSignedInNotifier::IsSignedInNotifier(AuthStateNotifier &auth) : Notifier<bool>(auth.state().has_value())
{
    QObject::connect(&auth, &NotifierBase::changed, this, [this, a = &auth] { setState(a->state().has_value()); });
}

QString userDisplayNameFor(const std::optional<CloudUser> &user)
{
    if (!user)
        return QString();
    if (user->displayName)
        return *user->displayName;
    // For an e-mail "a.b@host" with no display name, the part before the first "@", "a.b", is
    // used.
    if (user->email)
        return user->email->section(QLatin1Char('@'), 0, 0);
    return QStringLiteral("User");
}

} // namespace norvel
