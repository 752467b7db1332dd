#pragma once

#include "services/audio_recorder.h"

#include <QStringList>

namespace norvel::test {

// A recorder without a microphone: writes an empty file at start, records calls, fails on request.
class FakeAudioRecorder : public AudioRecorder
{
    Q_OBJECT
public:
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> start(RecorderConfig config, QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> resume() override;
    bool isRecording() const override { return recording; }
    bool capturing() const override { return recording && !holdFirstSamples; }
    std::optional<double> recordedSeconds() const override { return seconds; }

    void emitLevel(double dbfs) { Q_EMIT amplitude(dbfs); }
    // The held first samples arrive.
    void deliverFirstSamples()
    {
        holdFirstSamples = false;
        Q_EMIT captureStarted();
    }

    bool permission = true;
    QString failStartWith; // non-empty: start throws this text
    bool recording = false;
    // An input that opens late: no samples until deliverFirstSamples.
    bool holdFirstSamples = false;
    std::optional<double> seconds; // the audio the file holds, as the recorder counts it
    RecorderConfig lastConfig;
    QString lastPath;
    QStringList calls;
};

} // namespace norvel::test
