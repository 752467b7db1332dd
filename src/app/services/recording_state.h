#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace norvel {

// What the capture screen shows of a recording session.
struct RecordingState
{
    static constexpr int waveSize = 30;
    static constexpr double restingBar = 4.0;

    bool recording = false;
    // A start waits for the microphone's first samples: nothing is recorded yet and the timer has not
    // begun.
    bool starting = false;
    bool paused = false;
    int elapsedSeconds = 0;
    QList<double> waveAmplitudes = restingWave(); // oldest first, each 4.0 .. 48.0
    QString liveTranscript;
    std::optional<QString> audioPath = std::nullopt;
    bool autoStopTriggered = false;
    // Why the audio could no longer be written (a full disk, say); empty while it is written. Like the
    // auto-stop, it asks for the session to be ended and saved.
    QString writeFailure;
    // Seconds of audio the stopped session's file holds, from the samples written; none in the live
    // speech mode or when the recorder cannot tell.
    std::optional<double> audioSeconds = std::nullopt;

    static QList<double> restingWave() { return QList<double>(waveSize, restingBar); }

    // Copy with some fields replaced; a field not given keeps its value.
    struct Changes
    {
        std::optional<bool> recording = std::nullopt;
        std::optional<bool> starting = std::nullopt;
        std::optional<bool> paused = std::nullopt;
        std::optional<int> elapsedSeconds = std::nullopt;
        std::optional<QList<double>> waveAmplitudes = std::nullopt;
        std::optional<QString> liveTranscript = std::nullopt;
        std::optional<QString> audioPath = std::nullopt;
        std::optional<bool> autoStopTriggered = std::nullopt;
        std::optional<QString> writeFailure = std::nullopt;
        std::optional<double> audioSeconds = std::nullopt;
    };
    RecordingState copyWith(const Changes &c) const
    {
        RecordingState s = *this;
        if (c.recording)
            s.recording = *c.recording;
        if (c.starting)
            s.starting = *c.starting;
        if (c.paused)
            s.paused = *c.paused;
        if (c.elapsedSeconds)
            s.elapsedSeconds = *c.elapsedSeconds;
        if (c.waveAmplitudes)
            s.waveAmplitudes = *c.waveAmplitudes;
        if (c.liveTranscript)
            s.liveTranscript = *c.liveTranscript;
        if (c.audioPath)
            s.audioPath = *c.audioPath;
        if (c.autoStopTriggered)
            s.autoStopTriggered = *c.autoStopTriggered;
        if (c.writeFailure)
            s.writeFailure = *c.writeFailure;
        if (c.audioSeconds)
            s.audioSeconds = c.audioSeconds;
        return s;
    }

    bool operator==(const RecordingState &) const = default;
};

// Why a start failed.
enum class RecordingStartFailure { micPermissionDenied, recordingError };

} // namespace norvel
