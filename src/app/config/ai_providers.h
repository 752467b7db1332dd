#pragma once

#include "config/cloud_providers.h"
#include "core/utils/provider_container.h"
#include "services/ai_service.h"
#include "services/usage_service.h"

#include <memory>

namespace norvel {

// The one AI client of the program; created with every flag false.
inline const Provider<AiService> aiServiceProvider{
    "aiServiceProvider", [](ProviderContainer &c) { return std::make_shared<AiService>(c.read(cloudAuthProvider)); }};

// The process-wide usage service; the container never owns it, so it outlives every container. It reaches
// the cloud through this container's clients and forgets them when they go.
inline const Provider<UsageService> usageServiceProvider{
    "usageServiceProvider", [](ProviderContainer &c) {
        UsageService *usage = &UsageService::instance();
        CloudAuth &auth = c.read(cloudAuthProvider);
        usage->setCloud(&auth, &c.read(documentStoreProvider));
        QObject::connect(&auth, &QObject::destroyed, [usage] { usage->setCloud(nullptr, nullptr); });
        return std::shared_ptr<UsageService>(usage, [](UsageService *) {});
    }};

// Start-up hook the root view keeps alive; it has nothing to do on this build.
struct DebugFixtureBootstrap
{ };
inline const Provider<DebugFixtureBootstrap> debugFixtureBootstrapProvider{
    "debugFixtureBootstrapProvider", [](ProviderContainer &) { return std::make_shared<DebugFixtureBootstrap>(); }};

} // namespace norvel
