#pragma once

#include "config/app_service_providers.h"
#include "config/cloud_providers.h"
#include "core/utils/provider_container.h"
#include "services/ai_service.h"

#include <memory>

namespace norvel {

// The one AI client of the program; created with every flag false.
inline const Provider<AiService> aiServiceProvider{"aiServiceProvider", [](ProviderContainer &c) {
                                                       return std::make_shared<AiService>(
                                                           c.read(appVersionServiceProvider),
                                                           c.read(telemetryServiceProvider), c.read(cloudAuthProvider));
                                                   }};

// Start-up hook the root view keeps alive; it has nothing to do on this build.
struct DebugFixtureBootstrap
{ };
inline const Provider<DebugFixtureBootstrap> debugFixtureBootstrapProvider{
    "debugFixtureBootstrapProvider", [](ProviderContainer &) { return std::make_shared<DebugFixtureBootstrap>(); }};

} // namespace norvel
