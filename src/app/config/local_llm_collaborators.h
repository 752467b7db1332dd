#pragma once

#include <functional>

namespace norvel {

class AppLocaleNotifier;
class LocalLLMBackendNotifier;
class LocalLLMCapabilitiesNotifier;
class LocalLLMService;
class ProviderContainer;

// What the AI back-end chip and picker read and change.
struct LocalLLMCollaborators
{
    std::function<LocalLLMBackendNotifier &()> backend;
    std::function<LocalLLMCapabilitiesNotifier &()> capabilities;
    std::function<LocalLLMService &()> service;
    std::function<AppLocaleNotifier &()> locale;
};

LocalLLMCollaborators localLLMCollaborators(ProviderContainer &container);

} // namespace norvel
