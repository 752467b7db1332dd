#include "services/whisper_service.h"

#include "core/utils/app_paths.h"
#include "core/utils/deployment.h"
#include "core/utils/log.h"
#include "services/audio_exceptions.h"
#include "services/model_download.h"
#include "services/whisper_engine.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <stop_token>

namespace norvel {

namespace {
// The SHA-1 that whisper.cpp publishes for the base model at its public model repository.
const char *kPublishedBaseModelUrl = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-base.bin";
const char *kPublishedBaseModelSha1 = "465707469ff3a37a2b9b8d8f89f2f99de7299dac";

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 1);
}

[[noreturn]] void fail(const QString &message)
{
    throw AudioFileException(message);
}
} // namespace

WhisperService::WhisperService(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    // What a transfer cut off by the end of the program left behind only takes space.
    ModelDownload::removeStalePart(modelFilePath());
}

WhisperService::~WhisperService()
{
    shutDown();
}

void WhisperService::shutDown()
{
    m_disposed = true;
    m_onStateChanged = nullptr;
    if (m_download)
        m_download->abort(QStringLiteral("Download cancelled"));
    // The engine's destructor aborts a running call and waits for it, so the context is freed only
    // once nothing uses it.
    m_engine.reset();
}

QString WhisperService::modelFilePath()
{
    return AppPaths::libraryDir() + QLatin1Char('/') + QLatin1String(kModelFileName);
}

void WhisperService::notify()
{
    if (m_onStateChanged && !m_disposed)
        m_onStateChanged();
}

QCoro::Task<bool> WhisperService::downloadModel()
{
    const QString path = modelFilePath();
    m_modelPath = path;
    if (QFileInfo::exists(path)) {
        m_state = WhisperDownloadState::downloaded;
        m_progress = 1.0;
        notify();
        co_return true;
    }
    if (m_download) {
        // One transfer at a time: a second caller gets the result of the running one.
        const bool ok = co_await qCoro(this, &WhisperService::downloadFinished);
        co_return ok;
    }

    m_state = WhisperDownloadState::downloading;
    m_progress = 0.0;
    m_error.reset();
    notify();
    logLine(QStringLiteral("[WhisperService] Downloading model to ") + path + QStringLiteral("..."));

    const QString url = Deployment::get().whisperModelUrl;
    ModelDownload::Options options;
    options.url = QUrl(url);
    options.targetPath = path;
    options.connectTimeoutMs = m_options.connectTimeoutMs;
    options.stallTimeoutMs = m_options.stallTimeoutMs;
    if (m_options.expectedSha1Hex)
        options.expectedSha1Hex = *m_options.expectedSha1Hex;
    else if (url == QLatin1String(kPublishedBaseModelUrl))
        options.expectedSha1Hex = kPublishedBaseModelSha1;

    auto *download = new ModelDownload(options, this);
    m_download = download;
    connect(download, &ModelDownload::responseStarted, this, [](qint64 length) {
        logLine(QStringLiteral("[WhisperService] Model size: ") + megabytes(length) + QStringLiteral(" MB"));
    });
    connect(download, &ModelDownload::pieceWritten, this, [this](qint64 received, qint64 length) {
        if (length < 1)
            return; // without a length nothing is reported until the end
        m_progress = double(received) / double(length);
        // Every second percent is enough for a progress bar.
        if ((received * 100 / length) % 2 == 0)
            notify();
    });
    download->start();
    const QString error = co_await qCoro(download, &ModelDownload::finished);
    download->deleteLater();
    m_download = nullptr;

    if (error.isEmpty()) {
        logLine(QStringLiteral("[WhisperService] Download complete: ") + megabytes(QFileInfo(path).size())
                + QStringLiteral(" MB"));
        m_state = WhisperDownloadState::downloaded;
        m_progress = 1.0;
    } else {
        logLine(QStringLiteral("[WhisperService] Download FAILED: ") + error);
        m_state = WhisperDownloadState::failed;
        m_error = error;
        m_progress = 0.0;
    }
    notify();
    Q_EMIT downloadFinished(error.isEmpty());
    co_return error.isEmpty();
}

QCoro::Task<QString> WhisperService::transcribe(QString wavPath, QString languageCode, CancelToken cancel)
{
    logLine(QStringLiteral("[WhisperService] Transcribing: ") + wavPath);
    const QFileInfo audio(wavPath);
    if (!audio.exists())
        fail(QStringLiteral("Audio file not found: ") + wavPath);
    logLine(QStringLiteral("[WhisperService] File size: ") + QString::number(audio.size()) + QStringLiteral(" bytes"));

    if (m_state != WhisperDownloadState::downloaded) {
        const bool ok = co_await downloadModel();
        if (!ok)
            throw SpeechModelMissingException(m_error.value_or(QString()));
    }
    if (!m_engine)
        m_engine = std::make_unique<WhisperEngine>();

    logLine(QStringLiteral("[WhisperService] Starting transcription..."));
    WhisperEngine::Request request;
    request.modelPath = modelFilePath();
    request.wavPath = wavPath;
    request.language = languageCode.isEmpty() ? QStringLiteral("auto") : languageCode;
    // The engine's worker cannot watch a token that lives on this thread: hand it a stop flag instead.
    std::stop_source stop;
    QObject listening;
    cancel.onCancel(&listening, [stop]() mutable { stop.request_stop(); });
    request.stop = stop.get_token();
    request.threads = m_options.threads;
    // From here on only locals are used: the service may be gone when the engine answers.
    const QString text = (co_await m_engine->transcribe(std::move(request))).trimmed();
    logLine(QStringLiteral("[WhisperService] Done. ") + QString::number(text.size()) + QStringLiteral(" chars"));
    co_return text;
}

QCoro::Task<bool> WhisperService::isModelReady()
{
    const QString path = modelFilePath();
    m_modelPath = path;
    const bool ready = QFileInfo::exists(path);
    // A running transfer keeps its state: the file is not there yet, but it is on its way.
    if (!m_download)
        m_state = ready ? WhisperDownloadState::downloaded : WhisperDownloadState::notDownloaded;
    co_return ready;
}

QCoro::Task<qint64> WhisperService::modelSizeBytes()
{
    const QFileInfo info(modelFilePath());
    co_return info.isFile() ? info.size() : 0;
}

QCoro::Task<qint64> WhisperService::deleteModel()
{
    if (m_engine)
        m_engine->releaseModel();
    QFile file(modelFilePath());
    if (!file.exists())
        co_return 0;
    const qint64 size = file.size();
    if (!file.remove()) {
        logLine(QStringLiteral("[WhisperService] deleteModel failed: ") + file.errorString());
        co_return 0;
    }
    m_state = WhisperDownloadState::notDownloaded;
    m_progress = 0.0;
    m_error.reset();
    m_modelPath.reset();
    notify();
    logLine(QStringLiteral("[WhisperService] deleted model (") + QString::number(size) + QStringLiteral(" bytes)"));
    co_return size;
}

QCoro::Task<void> WhisperService::dispose()
{
    shutDown();
    co_return;
}

} // namespace norvel
