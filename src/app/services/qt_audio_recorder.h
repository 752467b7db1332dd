#pragma once

#include "services/audio_recorder.h"
#include "services/m4a_encoder.h"
#include "services/pcm_resampler.h"
#include "services/wav_writer.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QThread;

namespace norvel {

class AudioInputWorker;
struct AudioInputLink;

// Records the default input through QAudioSource into a WAV we write ourselves or an AAC M4A. The input
// runs on a thread of its own: the sound system may hold its start for as long as the input is suspended.
class QtAudioRecorder final : public AudioRecorder
{
    Q_OBJECT
public:
    explicit QtAudioRecorder(QObject *parent = nullptr);
    ~QtAudioRecorder() override;

    [[nodiscard]] QCoro::Task<bool> hasPermission() override;
    [[nodiscard]] QCoro::Task<void> start(RecorderConfig config, QString path) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> stop() override;
    [[nodiscard]] QCoro::Task<void> pause() override;
    [[nodiscard]] QCoro::Task<void> resume() override;
    bool isRecording() const override { return m_input != Input::none; }
    bool capturing() const override { return m_captured; }
    std::optional<double> recordedSeconds() const override;

    static constexpr int levelIntervalMs = 80;
    static constexpr int headerUpdateMs = 500; // sizes brought up to date at least once a second
    // How long start waits to hear whether the input opened. An input that answers later still records;
    // one that never does delivers no samples, which the owner's own limit catches.
    static constexpr int openAnswerMs = 500;
    // Inputs whose start the sound system still holds, in this process.
    static int inputsOpening();

Q_SIGNALS:
    // The input thread's start has returned, opened or failed.
    void inputAnswered();

private:
    enum class Input { none, opening, open, failed };
    void inputOpened(int error);
    // Stops listening to the input thread; its close must have been sent.
    void releaseInput();
    void readAvailable();
    void consume(const QByteArray &pcm);
    void emitLevel();
    void persist();
    void finish();
    // The first failed write or flush: nothing more is written, and the owner hears of it once.
    void failWriting(const QString &reason);

    RecorderConfig m_config;
    QString m_path;
    QString m_deviceName;
    Input m_input = Input::none;
    int m_openError = 0;
    QPointer<QThread> m_thread;
    AudioInputWorker *m_worker = nullptr; // alive until its close has been sent
    std::shared_ptr<AudioInputLink> m_link;
    PcmResampler m_resampler;
    WavWriter m_wav;
    std::unique_ptr<M4aEncoder> m_m4a;
    QTimer m_levelTimer;
    QTimer m_persistTimer;
    bool m_paused = false;
    bool m_writeFailed = false;
    bool m_captured = false;
    qint64 m_framesWritten = 0;
    // The last 80 ms of samples, for the level.
    std::vector<qint16> m_ring;
    size_t m_ringPos = 0;
    size_t m_ringFill = 0;
};

} // namespace norvel
