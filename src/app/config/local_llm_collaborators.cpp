#include "config/local_llm_collaborators.h"

#include "config/app_locale_provider.h"
#include "config/local_llm_backend_notifier.h"

namespace norvel {

LocalLLMCollaborators localLLMCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    LocalLLMCollaborators w;
    w.backend = [c]() -> LocalLLMBackendNotifier & { return c->read(localLLMBackendProvider); };
    w.capabilities = [c]() -> LocalLLMCapabilitiesNotifier & { return c->read(localLLMCapabilitiesProvider); };
    w.service = [c]() -> LocalLLMService & { return c->read(localLLMServiceProvider); };
    w.locale = [c]() -> AppLocaleNotifier & { return c->read(appLocaleProvider); };
    return w;
}

} // namespace norvel
