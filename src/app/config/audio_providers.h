/*
 * Wires the recording pipeline's providers. The platform backed by the channels feeds the audio
 * service, and the segmenter is built from the audio service and VadService. VadService and the
 * transcription service read nothing from the container.
 */
#pragma once

#include "config/channel_audio_platform.h"
#include "core/utils/platform_channels.h"
#include "core/utils/provider_container.h"
#include "services/audio_segmenter.h"
#include "services/audio_service.h"
#include "services/transcription_service.h"
#include "services/vad_service.h"

#include <memory>

namespace norvel {

// What the audio service asks of native code, on the platform channels.
inline const Provider<AudioPlatform> audioPlatformProvider{
    "audioPlatformProvider",
    [](ProviderContainer &) { return std::make_shared<ChannelAudioPlatform>(PlatformChannels::instance()); }};

// The microphone and the audio tools of the recording road.
inline const Provider<AudioService> audioServiceProvider{
    "audioServiceProvider",
    [](ProviderContainer &c) { return std::make_shared<AudioService>(c.read(audioPlatformProvider)); }};

// Reads no other provider, so it can be built on its own.
inline const Provider<VadService> vadServiceProvider{
    "vadServiceProvider", [](ProviderContainer &) { return std::make_shared<VadService>(); }};

inline const Provider<AudioSegmenter> audioSegmenterProvider{
    "audioSegmenterProvider", [](ProviderContainer &c) {
        // Reading this provider builds the audio platform and the audio service first, through
        // audioServiceProvider.
        return std::make_shared<AudioSegmenter>(c.read(audioServiceProvider), c.read(vadServiceProvider));
    }};

inline const Provider<TranscriptionService> transcriptionServiceProvider{
    "transcriptionServiceProvider", [](ProviderContainer &) { return std::make_shared<TranscriptionService>(); }};

} // namespace norvel
