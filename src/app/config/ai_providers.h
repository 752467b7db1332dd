#pragma once

#include "core/utils/provider_container.h"
#include "services/ai_service.h"
#include "services/usage_service.h"

#include <memory>

namespace norvel {

// The one AI client of the program; created with every flag false.
inline const Provider<AiService> aiServiceProvider{"aiServiceProvider",
                                                   [](ProviderContainer &) { return std::make_shared<AiService>(); }};

// The process-wide usage service; the container never owns it, so it outlives every container.
inline const Provider<UsageService> usageServiceProvider{"usageServiceProvider", [](ProviderContainer &) {
                                                             return std::shared_ptr<UsageService>(
                                                                 &UsageService::instance(), [](UsageService *) {});
                                                         }};

// Start-up hook the root view keeps alive; it has nothing to do on this build.
struct DebugFixtureBootstrap
{ };
inline const Provider<DebugFixtureBootstrap> debugFixtureBootstrapProvider{
    "debugFixtureBootstrapProvider", [](ProviderContainer &) { return std::make_shared<DebugFixtureBootstrap>(); }};

} // namespace norvel
