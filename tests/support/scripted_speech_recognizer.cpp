/*
 * Records each recognizer call by name in calls and stamps listen and stop from one shared
 * monotonic clock. The result callback from listen is kept until stop drops it.
 */
#include "scripted_speech_recognizer.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <stdexcept>

namespace norvel::test {

namespace {
qint64 monotonicMs()
{
    // Started on the first call and kept for the whole process, so all stamps share one origin and
    // can be subtracted.
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}
} // namespace

QCoro::Task<bool> ScriptedSpeechRecognizer::initialize()
{
    ++initializeCalls;
    calls << "initialize";
    co_return available;
}

QCoro::Task<void> ScriptedSpeechRecognizer::listen(SpeechListenOptions options,
                                                   std::function<void(const SpeechRecognitionResult &)> onResult)
{
    calls << "listen";
    // calls already holds listen here, but a failing listen adds nothing to listens or
    // listenTimesMs and leaves any earlier callback in place.
    if (!failListenWith.isEmpty())
        throw std::runtime_error(failListenWith.toStdString());
    listens << options;
    listenTimesMs << monotonicMs();
    m_onResult = std::move(onResult);
    co_return;
}

QCoro::Task<void> ScriptedSpeechRecognizer::stop()
{
    calls << "stop";
    stopTimesMs << monotonicMs();
    m_onResult = nullptr;
    co_return;
}

} // namespace norvel::test
