#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/stored_setting_notifier.h"

#include <QList>

namespace norvel {

// Audio playback speed shared by every note.
class PlaybackSpeedNotifier final : public StoredSettingNotifier<double>
{
public:
    static const QList<double> &speeds(); // 1.0, 1.25, 1.5, 2.0
    // Shortest decimal form with at least one digit after the point ("1.0", "1.25").
    static QString speedText(double speed);

    PlaybackSpeedNotifier();
    // Steps to the next speed, wrapping from the last to the first; an unknown speed goes to 1.0.
    [[nodiscard]] QCoro::Task<void> cycle();
};

inline const Provider<PlaybackSpeedNotifier> playbackSpeedProvider{
    "playbackSpeedProvider", [](ProviderContainer &) { return std::make_shared<PlaybackSpeedNotifier>(); }};

} // namespace norvel
