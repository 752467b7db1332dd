#pragma once

#include "services/audio_recorder.h"
#include "services/m4a_encoder.h"
#include "services/pcm_resampler.h"
#include "services/wav_writer.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QAudioSource;
class QIODevice;

namespace norvel {

// Records the default input through QAudioSource into a WAV we write ourselves or an AAC M4A.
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
    bool isRecording() const override { return m_source != nullptr; }
    bool capturing() const override { return m_captured; }
    std::optional<double> recordedSeconds() const override;

    static constexpr int levelIntervalMs = 80;
    static constexpr int headerUpdateMs = 500; // sizes brought up to date at least once a second

private:
    void readAvailable();
    void consume(const QByteArray &pcm);
    void emitLevel();
    void persist();
    void finish();
    // The first failed write or flush: nothing more is written, and the owner hears of it once.
    void failWriting(const QString &reason);

    RecorderConfig m_config;
    QString m_path;
    QAudioSource *m_source = nullptr;
    QPointer<QIODevice> m_io;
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
