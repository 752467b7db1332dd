#pragma once

#include "core/utils/provider_container.h"
#include "services/audio_segmenter.h"
#include "services/audio_service.h"
#include "services/transcription_service.h"
#include "services/vad_service.h"

#include <memory>

namespace norvel {

// The microphone and the audio tools of the recording road.
inline const Provider<AudioService> audioServiceProvider{
    "audioServiceProvider", [](ProviderContainer &) { return std::make_shared<AudioService>(); }};

inline const Provider<VadService> vadServiceProvider{
    "vadServiceProvider", [](ProviderContainer &) { return std::make_shared<VadService>(); }};

inline const Provider<AudioSegmenter> audioSegmenterProvider{
    "audioSegmenterProvider", [](ProviderContainer &c) {
        return std::make_shared<AudioSegmenter>(c.read(audioServiceProvider), c.read(vadServiceProvider));
    }};

inline const Provider<TranscriptionService> transcriptionServiceProvider{
    "transcriptionServiceProvider", [](ProviderContainer &) { return std::make_shared<TranscriptionService>(); }};

} // namespace norvel
