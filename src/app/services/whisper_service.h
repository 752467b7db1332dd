#pragma once

#include "core/utils/cancel_token.h"
#include "core/utils/whisper_download_status.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace norvel {

// Transcription without the speech model, which could not be downloaded; `reason` is the download's error.
class SpeechModelMissingException : public std::runtime_error
{
public:
    explicit SpeechModelMissingException(QString reason)
        : std::runtime_error("Whisper model download failed"), reason(std::move(reason))
    { }
    QString reason;
};

class ModelDownload;
class WhisperEngine;

// Keeps the on-device speech model ("ggml-base.bin" in the library folder): downloads it once, reports
// its state and progress, deletes it, and transcribes 16 kHz mono WAV files with it through whisper.cpp.
// Lives on the interface thread; only the whisper.cpp call runs on the engine's worker.
class WhisperService : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int connectTimeoutMs = 15000;
        int stallTimeoutMs = 60000;
        // SHA-1 (hex) the downloaded file must have; unset: the published one of the default address.
        std::optional<QByteArray> expectedSha1Hex;
        // whisper.cpp worker threads; 0: the default (8, fewer on a machine with fewer cores).
        int threads = 0;
    };

    static constexpr const char *kModelFileName = "ggml-base.bin";

    explicit WhisperService(Options options, QObject *parent = nullptr);
    WhisperService() : WhisperService(Options{}) { }
    ~WhisperService() override;

    // True when the model is present afterwards. Failures are reported through state() and error().
    // A call while a transfer runs waits for that transfer.
    [[nodiscard]] QCoro::Task<bool> downloadModel();
    // The trimmed transcript of the whole file; an empty languageCode means automatic detection.
    // Throws "Audio file not found: <path>", "Whisper model download failed" or whisper.cpp's error.
    // A cancel aborts the call inside whisper.cpp, or before it starts (a stage cancelled or timed out),
    // and ends it with ProcessingCancelledException.
    [[nodiscard]] QCoro::Task<QString> transcribe(QString wavPath, QString languageCode, CancelToken cancel = {});
    // Whether the model file exists; sets state() to downloaded or notDownloaded without notifying.
    [[nodiscard]] QCoro::Task<bool> isModelReady();
    // The model file's length; 0 when absent or on any error.
    [[nodiscard]] QCoro::Task<qint64> modelSizeBytes();
    // Bytes freed; 0 when there was no model or on error.
    [[nodiscard]] QCoro::Task<qint64> deleteModel();
    // Drops the whisper context and stops a running transfer; the service reports nothing afterwards.
    [[nodiscard]] QCoro::Task<void> dispose();

    WhisperDownloadState state() const { return m_state; }
    double progress() const { return m_progress; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QString> modelPath() const { return m_modelPath; }

    // Runs after every change of state or progress that the service reports.
    void setOnStateChanged(std::function<void()> callback) { m_onStateChanged = std::move(callback); }

    static QString modelFilePath();

Q_SIGNALS:
    void downloadFinished(bool ok);

private:
    void notify();
    void shutDown();

    Options m_options;
    std::unique_ptr<WhisperEngine> m_engine;
    QPointer<ModelDownload> m_download;
    std::optional<QString> m_modelPath;
    WhisperDownloadState m_state = WhisperDownloadState::notDownloaded;
    double m_progress = 0.0;
    std::optional<QString> m_error;
    std::function<void()> m_onStateChanged;
    bool m_disposed = false;
};

} // namespace norvel
