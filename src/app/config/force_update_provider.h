#pragma once

#include "config/app_service_providers.h"
#include "config/auth_providers.h"
#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"

namespace norvel {

// True when the account's cloud version record names a newer version than the running one. Starts
// false, and again at every sign-in and sign-out, then asks the cloud.
class ForceUpdateNotifier : public Notifier<bool>
{
public:
    ForceUpdateNotifier(IsSignedInNotifier &signedIn, AppVersionService &version);
    // Asks the cloud and publishes the answer when it differs.
    [[nodiscard]] QCoro::Task<void> check();

private:
    AppVersionService &m_version;
};
using ForceUpdateRequiredNotifier = ForceUpdateNotifier;

inline const Provider<ForceUpdateNotifier> forceUpdateRequiredProvider{
    "forceUpdateRequiredProvider", [](ProviderContainer &c) {
        return std::make_shared<ForceUpdateNotifier>(c.read(isSignedInProvider), c.read(appVersionServiceProvider));
    }};

} // namespace norvel
