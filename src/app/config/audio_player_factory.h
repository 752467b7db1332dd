#pragma once

#include "core/utils/provider_container.h"
#include "services/qt_audio_player.h"

#include <functional>
#include <memory>

namespace norvel {

// Makes the player of each audio bar; tests hand out fakes.
struct AudioPlayerFactory
{
    std::function<std::unique_ptr<AudioPlayer>()> make;
};
inline const Provider<AudioPlayerFactory> audioPlayerFactoryProvider{
    "audioPlayerFactoryProvider", [](ProviderContainer &) {
        return std::make_shared<AudioPlayerFactory>(
            AudioPlayerFactory{[] { return std::unique_ptr<AudioPlayer>(std::make_unique<QtAudioPlayer>()); }});
    }};

} // namespace norvel
