#include "config/onboarding_collaborators.h"

#include "config/cloud_ai_consent_provider.h"

namespace norvel {

OnboardingCollaborators onboardingCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    OnboardingCollaborators w;
    w.setCloudAiConsent = [c](bool accepted) { return c->read(cloudAiConsentProvider).set(accepted); };
    return w;
}

} // namespace norvel
