#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace norvel {

// Settings of one recording; every option not listed keeps the platform's default.
struct RecorderConfig
{
    enum class Encoder { pcm16Wav, aacLc };
    Encoder encoder = Encoder::pcm16Wav;
    int sampleRate = 16000;
    int channels = 1;
    int bitRate = 256000;
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;

    static RecorderConfig wav() { return {}; }
    static RecorderConfig m4a() { return {Encoder::aacLc, 44100, 1, 96000, false, false, false}; }
};

// The platform recorder behind AudioService: microphone in, one audio file out.
class AudioRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioRecorder() override = default;

    [[nodiscard]] virtual QCoro::Task<bool> hasPermission() = 0;
    // Throws std::exception with the reason when recording cannot start.
    [[nodiscard]] virtual QCoro::Task<void> start(RecorderConfig config, QString path) = 0;
    // Finishes the file; answers its path, or none when nothing was recorded.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> stop() = 0;
    [[nodiscard]] virtual QCoro::Task<void> pause() = 0;
    [[nodiscard]] virtual QCoro::Task<void> resume() = 0;
    virtual bool isRecording() const = 0;
    // Whether the running recording has had its first samples from the input: what is said before that
    // is not in the file. A recorder that cannot tell answers true.
    virtual bool capturing() const { return true; }
    // Seconds of audio the running or last recording holds, counted from the samples written; none when
    // the recorder cannot tell.
    virtual std::optional<double> recordedSeconds() const { return std::nullopt; }

Q_SIGNALS:
    // The first samples of a recording arrived (see capturing); from the event loop.
    void captureStarted();
    // Level of the last 80 ms of input in dBFS, every 80 ms while recording and not paused.
    void amplitude(double dbfs);
    // The file could not be written (a full disk, say): once per recording, from the event loop, at the
    // first failure. Nothing more is written; what was written before stays readable.
    void writeFailed(const QString &reason);
};

} // namespace norvel
