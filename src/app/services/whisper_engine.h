#pragma once

#include <QFuture>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>

namespace norvel {

class WhisperModel;

// The on-device speech engine could not read the audio, load the model or finish a transcription; the
// text is what the note's failure shows.
class WhisperException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one thread that talks to whisper.cpp. It owns the whisper context and runs one call at a time, in
// the order they were asked for: whisper.cpp is not thread-safe on one context, and a second note in
// progress must wait its turn instead of sharing it.
class WhisperEngine
{
public:
    struct Request
    {
        QString modelPath;
        QString wavPath; // 16 kHz mono 16-bit PCM
        QString language; // a two-letter code, or "auto"
        std::stop_token stop; // a stop request aborts the call (also while it waits its turn)
        int threads = 0; // 0: the default (8, fewer on a machine with fewer cores)
    };

    WhisperEngine();
    // Aborts the running call, fails the waiting ones and frees the context.
    ~WhisperEngine();
    WhisperEngine(const WhisperEngine &) = delete;
    WhisperEngine &operator=(const WhisperEngine &) = delete;

    // False when the program was built without whisper.cpp.
    static bool available();

    // The trimmed transcript; fails with the reason as the exception's message, and with a
    // ProcessingCancelledException when the stop was requested or the engine went away first.
    QFuture<QString> transcribe(Request request);

    // Frees the context once the calls asked for before are done (the model file is going away).
    void releaseModel();

    // Test hook: runs on the worker right before (true) and right after (false) every whisper.cpp call,
    // with the language handed to whisper.cpp.
    using CallObserver = std::function<void(bool entering, const QString &language)>;
    static void setCallObserverForTesting(CallObserver observer);

private:
    void post(std::function<void()> task);
    void run();
    QString transcribeNow(const Request &request);
    void freeContext();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::atomic<bool> m_abortAll{false};

    // Touched only by the worker thread.
    std::unique_ptr<WhisperModel> m_model; // whisper.cpp's context
    QString m_contextPath;

    std::thread m_thread;
};

} // namespace norvel
