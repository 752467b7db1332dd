/*
 * Fallback for a platform with no speech recognition: initialize logs and answers false, listen
 * throws SpeechRecognitionUnavailableException, and stop does nothing.
 */
#include "services/speech_recognizer.h"

#include "core/utils/log.h"

#include <stdexcept>

namespace norvel {

QCoro::Task<bool> PlatformSpeechRecognizer::initialize()
{
    logLine(QString("[Transcription] Speech recognition is unavailable on this platform"));
    co_return false;
}

QCoro::Task<void> PlatformSpeechRecognizer::listen(SpeechListenOptions,
                                                   std::function<void(const SpeechRecognitionResult &)>)
{
    throw SpeechRecognitionUnavailableException("Speech recognition is unavailable on this platform");
    // Never reached; it only makes listen a coroutine, so the exception comes out when the task is
    // awaited.
    co_return;
}

QCoro::Task<void> PlatformSpeechRecognizer::stop()
{
    co_return;
}

} // namespace norvel
