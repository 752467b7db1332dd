/*
 * Registers the program's service providers, each a factory that the container calls to build a
 * shared instance from the other providers it reads. Several services depend on the cloud auth and
 * the document store. The local data reset service is built on telemetry and usage, so reading it
 * builds those first. The two platform providers wrap the process-wide platform channels and are
 * exposed under their abstract platform types, which are then passed to the local LLM and home
 * widget services.
 */
#pragma once

#include "config/channel_home_widget_platform.h"
#include "config/channel_local_llm_platform.h"
#include "config/cloud_providers.h"
#include "core/utils/platform_channels.h"
#include "core/utils/provider_container.h"
#include "services/app_version_service.h"
#include "services/home_widget_service.h"
#include "services/local_data_reset_service.h"
#include "services/local_llm_service.h"
#include "services/notification_service.h"
#include "services/telemetry_service.h"
#include "services/tutorial_service.h"
#include "services/usage_service.h"

#include <memory>

namespace norvel {

// The program's own services. The container owns each one and lives as long as the program, so a task
// that runs on after its caller may keep a reference to them.

inline const Provider<TelemetryService> telemetryServiceProvider{
    "telemetryServiceProvider", [](ProviderContainer &c) {
        return std::make_shared<TelemetryService>(c.read(cloudAuthProvider), c.read(fileStorageProvider));
    }};

inline const Provider<AppVersionService> appVersionServiceProvider{
    "appVersionServiceProvider", [](ProviderContainer &c) {
        return std::make_shared<AppVersionService>(c.read(cloudAuthProvider), c.read(documentStoreProvider));
    }};

inline const Provider<UsageService> usageServiceProvider{
    "usageServiceProvider", [](ProviderContainer &c) {
        return std::make_shared<UsageService>(c.read(cloudAuthProvider), c.read(documentStoreProvider));
    }};

inline const Provider<LocalDataResetService> localDataResetServiceProvider{
    "localDataResetServiceProvider", [](ProviderContainer &c) {
        // The reset service gets the same telemetry and usage instances that the container hands
        // to every other reader of those providers.
        return std::make_shared<LocalDataResetService>(c.read(telemetryServiceProvider), c.read(usageServiceProvider));
    }};

// Built as the channel implementation but provided as LocalLLMPlatform, so readers depend only on
// the abstract platform.
inline const Provider<LocalLLMPlatform> localLLMPlatformProvider{
    "localLLMPlatformProvider",
    [](ProviderContainer &) { return std::make_shared<ChannelLocalLLMPlatform>(PlatformChannels::instance()); }};

inline const Provider<LocalLLMService> localLLMServiceProvider{
    "localLLMServiceProvider",
    [](ProviderContainer &c) { return std::make_shared<LocalLLMService>(c.read(localLLMPlatformProvider)); }};

inline const Provider<TutorialService> tutorialServiceProvider{
    "tutorialServiceProvider", [](ProviderContainer &) { return std::make_shared<TutorialService>(); }};

// Local notifications and the reminders' own schedule.
inline const Provider<NotificationService> notificationServiceProvider{
    "notificationServiceProvider", [](ProviderContainer &) { return std::make_shared<NotificationService>(); }};

// Same pattern as the local LLM platform: an implementation backed by the channels, behind the
// HomeWidgetPlatform type.
inline const Provider<HomeWidgetPlatform> homeWidgetPlatformProvider{
    "homeWidgetPlatformProvider",
    [](ProviderContainer &) { return std::make_shared<ChannelHomeWidgetPlatform>(PlatformChannels::instance()); }};

inline const Provider<HomeWidgetService> homeWidgetServiceProvider{
    "homeWidgetServiceProvider",
    [](ProviderContainer &c) { return std::make_shared<HomeWidgetService>(c.read(homeWidgetPlatformProvider)); }};

} // namespace norvel
