/*
 * Runs continuous dictation on a speech recognizer that may be shared across the process.
 * startListening resets the text and opens a session. When the recognizer ends a session by
 * itself, restartListening saves the pending partial text, stops, waits, and opens a new one.
 * Final results build finalText; partialText holds the newest unconfirmed words. stopListening
 * stops and returns everything collected.
 */
#include "services/transcription_service.h"

#include "core/utils/log.h"
#include "core/utils/unawaited.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <chrono>

namespace norvel {

namespace {
std::shared_ptr<SpeechRecognizer> platformRecognizer()
{
    // One recognizer for the whole process, as the platform has only one.
    static std::weak_ptr<SpeechRecognizer> shared;
    // The weak pointer keeps one recognizer while any service holds it; a new one is made once all
    // have released it.
    auto r = shared.lock();
    if (!r) {
        r = std::make_shared<PlatformSpeechRecognizer>();
        shared = r;
    }
    return r;
}
} // namespace

TranscriptionService::TranscriptionService(std::shared_ptr<SpeechRecognizer> recognizer, QObject *parent)
    : QObject(parent), m_speech(recognizer ? std::move(recognizer) : platformRecognizer())
{
    // The recognizer ends sessions on its own; both handlers lead to one restart at a time.
    connect(m_speech.get(), &SpeechRecognizer::statusChanged, this, [this](const QString &status) {
        // m_restarting drops a status that arrives while a restart is already underway.
        if (m_listening && !m_restarting && status == QLatin1String("done"))
            unawaited(restartListening());
    });
    connect(m_speech.get(), &SpeechRecognizer::errorOccurred, this, [this](const QString &msg) {
        // Timeouts restart even during a restart, but restartListening itself returns early when
        // one is running.
        if (m_listening && msg == QLatin1String("error_speech_timeout"))
            unawaited(restartListening());
    });
}

TranscriptionService::~TranscriptionService()
{
    const bool wasListening = m_listening;
    m_listening = false;
    m_restarting = false;
    // Disconnecting first keeps late recognizer signals from reaching a half-destroyed service.
    m_speech->disconnect(this);
    // The recognizer is shared by the whole process; a dictation must not outlive its service.
    if (wasListening)
        unawaited(m_speech->stop());
}

QCoro::Task<bool> TranscriptionService::initialize()
{
    if (m_initialized)
        co_return true;
    QPointer<TranscriptionService> self(this);
    const bool ok = co_await m_speech->initialize();
    // The service may have been destroyed while it waited. Only a successful result is kept, so a
    // failure is retried next time.
    if (!self)
        co_return ok;
    m_initialized = ok;
    co_return ok;
}

QCoro::Task<void> TranscriptionService::startListening(QString localeId)
{
    if (!m_initialized) {
        QPointer<TranscriptionService> self(this);
        const bool ok = co_await initialize();
        if (!self || !ok)
            co_return;
    }
    m_localeId = localeId;
    // Each dictation starts from empty text.
    finalText.clear();
    partialText.clear();
    m_listening = true;
    m_restarting = false;
    co_await beginSession();
}

QCoro::Task<void> TranscriptionService::beginSession()
{
    if (!m_listening)
        co_return;
    SpeechListenOptions options;
    // With "auto", no locale is set and the recognizer picks one.
    if (m_localeId != QLatin1String("auto"))
        options.localeId = m_localeId;
    QPointer<TranscriptionService> self(this);
    // The handler holds only a QPointer, so results that arrive after the service is gone are
    // dropped.
    std::function<void(const SpeechRecognitionResult &)> handler = [self](const SpeechRecognitionResult &r) {
        if (self)
            self->onResult(r);
    };
    // The local copy keeps the recognizer alive across the await, even if the service is
    // destroyed.
    auto speech = m_speech;
    co_await speech->listen(options, std::move(handler));
}

void TranscriptionService::onResult(const SpeechRecognitionResult &result)
{
    if (result.finalResult) {
        // The trailing space separates final chunks; stopListening trims the last one.
        finalText += result.recognizedWords + QLatin1Char(' ');
        partialText.clear();
    } else {
        partialText = result.recognizedWords;
    }
    Q_EMIT transcript(fullTranscript());
}

QCoro::Task<void> TranscriptionService::restartListening()
{
    if (!m_listening || m_restarting)
        co_return;
    m_restarting = true;
    if (!partialText.isEmpty()) {
        // A partial result the recognizer never confirmed still counts.
        finalText += partialText + QLatin1Char(' ');
        partialText.clear();
    }
    QPointer<TranscriptionService> self(this);
    auto speech = m_speech;
    co_await speech->stop();
    // If stopListening runs during the wait, m_listening is false and no new session starts.
    co_await QCoro::sleepFor(std::chrono::milliseconds(restartDelayMs));
    if (!self)
        co_return;
    m_restarting = false;
    if (m_listening) {
        try {
            co_await beginSession();
        } catch (...) {
            // No session runs now; the stop still yields what was collected.
            logCaught(QStringLiteral("[Transcription] Restarting the session failed: "));
        }
    }
}

QCoro::Task<QString> TranscriptionService::stopListening()
{
    m_listening = false;
    m_restarting = false;
    QPointer<TranscriptionService> self(this);
    auto speech = m_speech;
    co_await speech->stop();
    if (!self)
        co_return QString();
    if (!partialText.isEmpty()) {
        // Example: finalText "hello " with partial "world" returns "hello world".
        finalText += partialText;
        partialText.clear();
    }
    co_return finalText.trimmed();
}

QCoro::Task<void> TranscriptionService::dispose()
{
    m_listening = false;
    m_restarting = false;
    auto speech = m_speech;
    // Stops without collecting text; the transcript gathered so far is left as it is.
    co_await speech->stop();
}

} // namespace norvel
