#pragma once

#include "config/whisper_download_notifier.h"
#include "core/utils/provider_container.h"
#include "services/whisper_service.h"

namespace norvel {

// The one whisper service of the program; disposed with the container.
inline const Provider<WhisperService> whisperServiceProvider{
    "whisperServiceProvider", [](ProviderContainer &) { return std::make_shared<WhisperService>(); }};

// The download status of the on-device model, mirrored from the whisper service.
inline const Provider<WhisperDownloadNotifier> whisperDownloadProvider{
    "whisperDownloadProvider",
    [](ProviderContainer &c) { return std::make_shared<WhisperDownloadNotifier>(c.read(whisperServiceProvider)); }};

} // namespace norvel
