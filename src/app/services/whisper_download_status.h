#pragma once

#include <QString>

#include <optional>

namespace norvel {

enum class WhisperDownloadState { notDownloaded, downloading, downloaded, failed };

// What the settings mirror of the on-device model shows: its state, the download's progress (0..1) and
// the text of the last failed download.
struct WhisperDownloadStatus
{
    WhisperDownloadState state = WhisperDownloadState::notDownloaded;
    double progress = 0.0;
    std::optional<QString> error;

    bool operator==(const WhisperDownloadStatus &) const = default;
};

} // namespace norvel
