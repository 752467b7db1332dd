#include "services/whisper_engine.h"

#include "services/processing_exceptions.h"
#include "services/wav_reader.h"
#include "services/whisper_backend.h"

#include <QFile>
#include <QPromise>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace norvel {

namespace {

std::mutex &observerMutex()
{
    static std::mutex m;
    return m;
}
WhisperEngine::CallObserver &observerRef()
{
    static WhisperEngine::CallObserver f;
    return f;
}
void notifyObserver(bool entering, const char *language)
{
    WhisperEngine::CallObserver f;
    {
        std::lock_guard lock(observerMutex());
        f = observerRef();
    }
    if (f)
        f(entering, QString::fromUtf8(language));
}

// A stop request or the engine's end: nobody waits for the text any more, which is no failure.
constexpr const char *kCancelled = "Transcription cancelled";

[[noreturn]] void fail(const QString &message)
{
    throw WhisperException(message.toStdString());
}

// The samples of a 16 kHz mono 16-bit PCM WAV as floats in [-1, 1).
std::vector<float> readPcm16kMono(const QString &path)
{
    const WavAudio audio = WavReader::read(path); // throws the reason when the file is no readable WAV
    if (audio.formatTag != 1 || audio.channels != 1 || audio.sampleRate != 16000 || audio.bitsPerSample != 16)
        fail(QStringLiteral("Unsupported WAV format (%1 Hz, %2 channel(s), %3-bit, format %4): "
                            "16 kHz mono 16-bit PCM is needed: %5")
                 .arg(audio.sampleRate)
                 .arg(audio.channels)
                 .arg(audio.bitsPerSample)
                 .arg(audio.formatTag)
                 .arg(path));
    return audio.monoFloat();
}

#ifdef NORVEL_HAVE_WHISPER
struct AbortState
{
    const std::stop_token *stop;
    const std::atomic<bool> *abortAll;
};

bool shouldAbort(void *data)
{
    const auto *s = static_cast<const AbortState *>(data);
    return s->abortAll->load() || s->stop->stop_requested();
}
#endif

} // namespace

WhisperEngine::WhisperEngine()
{
    m_thread = std::thread([this] { run(); });
}

WhisperEngine::~WhisperEngine()
{
    m_abortAll = true;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool WhisperEngine::available()
{
#ifdef NORVEL_HAVE_WHISPER
    return true;
#else
    return false;
#endif
}

void WhisperEngine::setCallObserverForTesting(CallObserver observer)
{
    std::lock_guard lock(observerMutex());
    observerRef() = std::move(observer);
}

void WhisperEngine::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

QFuture<QString> WhisperEngine::transcribe(Request request)
{
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    post([this, promise, request = std::move(request)] {
        try {
            promise->addResult(transcribeNow(request));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

void WhisperEngine::releaseModel()
{
    post([this] { freeContext(); });
}

void WhisperEngine::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                break;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Waiting calls still run after a stop, but fail at once, so every caller gets its answer.
        task();
    }
    freeContext();
}

void WhisperEngine::freeContext()
{
    m_model.reset();
    m_contextPath.clear();
}

QString WhisperEngine::transcribeNow(const Request &request)
{
    if (m_abortAll || request.stop.stop_requested())
        throw ProcessingCancelledException(kCancelled);
#ifndef NORVEL_HAVE_WHISPER
    fail(QStringLiteral("On-device transcription is not available in this build"));
#else
    const std::vector<float> samples = readPcm16kMono(request.wavPath);

    if (m_model && m_contextPath != request.modelPath)
        freeContext();
    if (!m_model) {
        QString error;
        WhisperBackend *backend = WhisperBackend::get(&error);
        if (!backend)
            fail(QStringLiteral("On-device transcription is not available: %1").arg(error));
        m_model = backend->load(QFile::encodeName(request.modelPath));
        if (!m_model)
            fail(QStringLiteral("Failed to load the whisper model: %1").arg(request.modelPath));
        m_contextPath = request.modelPath;
    }

    // The request of the transcription, mapped onto whisper.cpp's parameters:
    //   threads 8           -> n_threads = 8, fewer on a machine with fewer cores (ggml's threads spin
    //                          while they wait, so more threads than cores is several times slower)
    //   n_processors 1      -> whisper_full (whisper_full_parallel would split the audio)
    //   language / "auto"   -> language (whisper.cpp detects the language for "auto")
    //   is_translate false  -> translate = false
    //   is_verbose false    -> print_progress / print_realtime / print_timestamps = false
    //   is_special_tokens false -> print_special = false
    //   is_no_timestamps true   -> no_timestamps = true
    //   split_on_word true  -> split_on_word = true
    //   no_fallback false   -> temperature_inc keeps its default (0 would turn the fallback off)
    //   diarize false       -> tdrz_enable = false
    //   speed_up false      -> nothing: whisper.cpp no longer has the option
    // Decoding is greedy (whisper.cpp's default for this entry point). The module sets the fixed ones.
    WhisperCall call;
    call.language = request.language.isEmpty() ? QByteArray("auto") : request.language.toUtf8();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    call.threads = request.threads > 0 ? request.threads : int(std::min(8u, cores));
    AbortState abort{&request.stop, &m_abortAll};
    call.abort = shouldAbort;
    call.abortData = &abort;

    QString text;
    notifyObserver(true, call.language.constData());
    const int rc = m_model->transcribe(samples.data(), int(samples.size()), call, text);
    notifyObserver(false, call.language.constData());
    if (shouldAbort(&abort))
        throw ProcessingCancelledException(kCancelled);
    if (rc != 0)
        fail(QStringLiteral("whisper.cpp failed with code %1").arg(rc));

    return text.trimmed();
#endif
}

} // namespace norvel
