/*
 * Fills the onboarding screen's one collaborator, the cloud AI consent setter, from
 * cloudAiConsentStore on the container.
 */
#include "config/onboarding_collaborators.h"

#include "config/cloud_ai_consent_provider.h"

namespace norvel {

OnboardingCollaborators onboardingCollaborators(ProviderContainer &container)
{
    OnboardingCollaborators w;
    w.setCloudAiConsent = cloudAiConsentStore(container);
    return w;
}

} // namespace norvel
