#pragma once

#include <QString>

#include <optional>

namespace norvel {

enum class WhisperDownloadState { notDownloaded, downloading, downloaded, failed };

// What the settings publish about the on-device model; mirrors the whisper service.
struct WhisperDownloadStatus
{
    WhisperDownloadState state = WhisperDownloadState::notDownloaded;
    double progress = 0.0; // 0.0 .. 1.0
    std::optional<QString> error;

    bool operator==(const WhisperDownloadStatus &) const = default;
};

} // namespace norvel
