/*
 * Fills each member with a lookup, so every getter fetches the provider's instance at the moment
 * it is called.
 */
#include "config/local_llm_collaborators.h"

#include "config/app_locale_provider.h"
#include "config/local_llm_backend_notifier.h"

namespace norvel {

LocalLLMCollaborators localLLMCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    LocalLLMCollaborators w;
    w.backend = lookUp(*c, localLLMBackendProvider);
    w.capabilities = lookUp(*c, localLLMCapabilitiesProvider);
    w.service = lookUp(*c, localLLMServiceProvider);
    w.locale = lookUp(*c, appLocaleProvider);
    return w;
}

} // namespace norvel
