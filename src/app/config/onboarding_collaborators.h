#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace norvel {

class ProviderContainer;

// What the onboarding screen changes.
struct OnboardingCollaborators
{
    // Stores the answer to the cloud AI question.
    std::function<QCoro::Task<void>(bool accepted)> setCloudAiConsent;
};

OnboardingCollaborators onboardingCollaborators(ProviderContainer &container);

} // namespace norvel
